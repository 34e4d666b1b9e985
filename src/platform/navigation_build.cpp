/*
 * Turns walkable and obstacle boxes into a tiled Detour navigation mesh. Box corners come in one
 * fixed bit order that the face table relies on, so both must change together. The build checks
 * its input, makes triangles of the walkable boxes, fixes one grid for the whole area and then
 * runs the Recast steps tile by tile; obstacles add no triangles but blank out ground inside each
 * tile. Apart from the mesh, the top faces of boxes are kept in a cell grid, so that a
 * voxel-rounded height can be replaced by the exact one.
 */
#include "platform/navigation_build.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace resort::navbuild {

namespace {

// Recast objects must go back through Recast's own free functions; one overload per type lets a
// single deleter serve them all.
struct RcDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcDeleter>;

// Turns a failed Recast or Detour step into an exception. The intermediates sit in owning
// pointers, so throwing halfway through a tile frees them.
void check(bool ok, const char* step) {
    if (!ok) throw std::runtime_error(std::string("navigation mesh build failed at ") + step);
}

// Six faces of a box as corner indices (corner i has x from bit 0, y from bit 1, z from bit 2).
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                              {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};

// Appends the box's twelve triangles wound outwards, whatever mirroring its transform has.
void addBoxTriangles(const Box& b, std::vector<float>& verts, std::vector<int>& tris) {
    // Index of this box's first corner in the shared vertex list: the second box starts at 8.
    const int base = static_cast<int>(verts.size() / 3);
    Vec3 mid(0.0f);
    for (const Vec3& c : b) {
        verts.push_back(c.x);
        verts.push_back(c.y);
        verts.push_back(c.z);
        // The mean of the eight corners is the box's centre, also after rotation, scaling or
        // mirroring.
        mid += c * 0.125f;
    }
    for (const auto& f : kFaces) {
        // The table's winding alone can't be relied on. For an unrotated box the upper face {2, 3,
        // 7, 6} gives (0, -1, 0) although it lies above the centre, so its dot product is negative
        // and its triangles are swapped; a mirrored box gives the opposite sign. The slope test in
        // build() reads the triangle normal, so a top wound downwards would not count as walkable.
        const Vec3 n = glm::cross(b[f[1]] - b[f[0]], b[f[2]] - b[f[0]]);
        const Vec3 faceMid = (b[f[0]] + b[f[1]] + b[f[2]] + b[f[3]]) * 0.25f;
        const bool outward = glm::dot(n, faceMid - mid) >= 0.0f;
        const int q[4] = {f[0], f[1], f[2], f[3]};
        const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& t : order) {
            if (outward) {
                tris.insert(tris.end(), {base + q[t[0]], base + q[t[1]], base + q[t[2]]});
            } else {
                // Swapping the last two corners reverses the winding.
                tris.insert(tris.end(), {base + q[t[0]], base + q[t[2]], base + q[t[1]]});
            }
        }
    }
}

// Twice the signed area of triangle o, a, b: positive when b lies counterclockwise of the line
// from o to a, 0 when the three are in line. The y of these points holds world z.
float cross2(const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Footprint of a box on the ground plane: the convex hull of its corners (monotone chain).
std::vector<Vec2> footprint(const Box& b) {
    std::vector<Vec2> p;
    for (const Vec3& c : b) p.emplace_back(c.x, c.z);
    // The chain needs the points ordered by x, ties by z.
    std::sort(p.begin(), p.end(),
              [](const Vec2& a, const Vec2& c) { return a.x < c.x || (a.x == c.x && a.y < c.y); });
    // Each of the two passes pushes a point at most once, so twice the point count is always
    // enough.
    std::vector<Vec2> hull(2 * p.size());
    size_t k = 0;
    // One side of the hull, left to right. Popping on 0 as well drops duplicates and points in
    // line; an upright box projects its corners in pairs, so eight points become four.
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross2(hull[k - 2], hull[k - 1], p[i]) <= 0.0f) --k;
        hull[k++] = p[i];
    }
    // The other side, right to left. The bound t keeps this pass from popping what the first one
    // settled.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross2(hull[k - 2], hull[k - 1], p[i - 1]) <= 0.0f) --k;
        hull[k++] = p[i - 1];
    }
    // The second pass ends on the starting point again, so the last entry is dropped. A footprint
    // without area leaves fewer than three points, which buildTile() skips.
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

}  // namespace

// Bits 0, 1 and 2 of the index choose the positive side in x, y and z: with size 2 around the
// origin, corner 5 (binary 101) is (1, -1, 1) before the transform.
Box boxCorners(const Mat4& world, const Vec3& center, const Vec3& size) {
    Box b;
    for (int i = 0; i < 8; ++i) {
        const Vec3 sign((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        b[i] = Vec3(world * Vec4(center + sign * size, 1.0f));
    }
    return b;
}

// Replaces the earlier contents with one top face per box and lists it in each grid cell its
// bounding rectangle touches, so that refine() needs to look in a single cell.
void GroundHeights::reset(const std::vector<Box>& walkable) {
    tops_.clear();
    grid_.clear();
    for (const Box& b : walkable) {
        // The face whose outward normal points most upwards is the one characters stand on.
        Vec3 mid(0.0f);
        for (const Vec3& c : b) mid += c * 0.125f;
        Top best{};
        float bestUp = 0.0f;
        for (const auto& f : kFaces) {
            Vec3 n = glm::cross(b[f[1]] - b[f[0]], b[f[2]] - b[f[0]]);
            const float len = glm::length(n);
            // A box flat in one direction has faces without area, whose normal can't be
            // normalised.
            if (len < 1e-9f) continue;
            n /= len;
            const Vec3 faceMid = (b[f[0]] + b[f[1]] + b[f[2]] + b[f[3]]) * 0.25f;
            if (glm::dot(n, faceMid - mid) < 0.0f) n = -n;
            if (n.y > bestUp) {
                bestUp = n.y;
                best.quad = {b[f[0]], b[f[1]], b[f[2]], b[f[3]]};
                best.normal = n;
            }
        }
        // Skips boxes with no face turned at least slightly upwards, such as an upright plate
        // without thickness. It also keeps normal.y away from zero for the division in refine().
        if (bestUp < 0.1f) continue;
        best.lo = best.hi = Vec2(best.quad[0].x, best.quad[0].z);
        for (const Vec3& c : best.quad) {
            best.lo = glm::min(best.lo, Vec2(c.x, c.z));
            best.hi = glm::max(best.hi, Vec2(c.x, c.z));
        }
        const int index = static_cast<int>(tops_.size());
        tops_.push_back(best);
        // Rounding down rather than truncating keeps cells apart around zero: -0.5 / kCell belongs
        // to cell -1, not 0. refine() must compute its cell the same way.
        const int x0 = static_cast<int>(std::floor(best.lo.x / kCell));
        const int x1 = static_cast<int>(std::floor(best.hi.x / kCell));
        const int z0 = static_cast<int>(std::floor(best.lo.y / kCell));
        const int z1 = static_cast<int>(std::floor(best.hi.y / kCell));
        for (int cx = x0; cx <= x1; ++cx)
            for (int cz = z0; cz <= z1; ++cz) grid_[key(cx, cz)].push_back(index);
    }
}

// Gives the exact height of the box top at (x, z) that lies nearest to y, or y itself when none is
// within the tolerance. With tops at 0 and 3, y = 3.1 and tolerance 0.5 the result is 3, so
// stacked floors aren't confused.
float GroundHeights::refine(float x, float y, float z, float tolerance) const {
    const auto it =
        grid_.find(key(static_cast<int>(std::floor(x / kCell)), static_cast<int>(std::floor(z / kCell))));
    if (it == grid_.end()) return y;
    float best = y;
    float bestGap = tolerance;
    const Vec2 p(x, z);
    for (const int i : it->second) {
        const Top& t = tops_[static_cast<size_t>(i)];
        if (p.x < t.lo.x || p.x > t.hi.x || p.y < t.lo.y || p.y > t.hi.y) continue;
        // Inside the convex quad: the same side of every edge.
        int sign = 0;
        bool inside = true;
        for (int e = 0; e < 4 && inside; ++e) {
            const Vec2 a(t.quad[e].x, t.quad[e].z);
            const Vec2 b(t.quad[(e + 1) % 4].x, t.quad[(e + 1) % 4].z);
            const float c = cross2(a, b, p);
            // Within the small margin a point counts as on the edge and doesn't decide a side.
            // Since only agreement between edges matters, the quad may be wound either way.
            const int sc = c > 1e-6f ? 1 : (c < -1e-6f ? -1 : 0);
            if (sc != 0) {
                if (sign != 0 && sc != sign) inside = false;
                sign = sc;
            }
        }
        if (!inside) continue;
        const Vec3& o = t.quad[0];
        // Solves the face's plane for y. With normal (0.6, 0.8, 0) through (0, 2, 0), x = 0.8
        // gives 2 - 0.48 / 0.8 = 1.4.
        const float h = o.y - (t.normal.x * (x - o.x) + t.normal.z * (z - o.z)) / t.normal.y;
        // A gap equal to the tolerance still counts, and of two equally near tops the later box
        // wins.
        if (std::abs(h - y) <= bestGap) {
            bestGap = std::abs(h - y);
            best = h;
        }
    }
    return best;
}

// Belongs with the 1.5 cells that build() puts below the grid: ground on a multiple of the cell
// height then lies half a cell from its voxel's faces, 0.1 m for cells of 0.2 m.
float meshHeightOffset(const NavSettings& s) {
    return 0.5f * s.cellHeight;
}

namespace {

// The layout shared by all tiles. The bounds cover the whole area without borders; the integer
// fields count cells, unlike the metres in NavSettings.
struct Grid {
    float bmin[3];
    float bmax[3];
    float cs, ch;
    int tileCells;
    int border;
    int walkableHeight, walkableClimb, walkableRadius;
    int maxEdgeLen;
};

// One tile's polygons as Detour data, or null when the tile has none.
unsigned char* buildTile(rcContext& ctx, const Grid& g, const NavSettings& s, const std::vector<float>& verts,
                         const std::vector<int>& tris, const std::vector<unsigned char>& areas,
                         const Input& in, int tx, int tz, int& dataSize, int& polygons) {
    // Each tile is voxelised with a border overlapping its neighbours, so both sides of a seam see
    // the same surroundings. With the default settings a tile is 8 m wide and the border 5 cells,
    // so tile 1 covers 6.75 to 17.25 m from the origin, 42 cells.
    const float tileSize = static_cast<float>(g.tileCells) * g.cs;
    const float pad = static_cast<float>(g.border) * g.cs;
    float bmin[3] = {g.bmin[0] + tx * tileSize - pad, g.bmin[1], g.bmin[2] + tz * tileSize - pad};
    float bmax[3] = {g.bmin[0] + (tx + 1) * tileSize + pad, g.bmax[1], g.bmin[2] + (tz + 1) * tileSize + pad};
    const int size = g.tileCells + 2 * g.border;
    // Compares bounding boxes before allocating voxels. A rotated box may pass without reaching
    // the tile; the empty checks further down catch that.
    bool touched = false;
    for (const Box& b : in.walkable) {
        Vec3 lo = b[0];
        Vec3 hi = b[0];
        for (const Vec3& c : b) {
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        if (hi.x >= bmin[0] && lo.x <= bmax[0] && hi.z >= bmin[2] && lo.z <= bmax[2]) {
            touched = true;
            break;
        }
    }
    if (!touched) return nullptr;  // most tiles of a long, thin strip's bounding box

    RcPtr<rcHeightfield> solid(rcAllocHeightfield());
    check(solid && rcCreateHeightfield(&ctx, *solid, size, size, bmin, bmax, g.cs, g.ch), "heightfield");
    const int nv = static_cast<int>(verts.size() / 3);
    const int nt = static_cast<int>(tris.size() / 3);
    check(
        rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid, g.walkableClimb),
        "rasterize");
    // This filter can make spans walkable while the next two only clear them, so it has to run
    // first or it could bring back what they removed.
    rcFilterLowHangingWalkableObstacles(&ctx, g.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, g.walkableHeight, g.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, g.walkableHeight, *solid);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    check(chf && rcBuildCompactHeightfield(&ctx, g.walkableHeight, g.walkableClimb, *solid, *chf),
          "compact heightfield");
    solid.reset();
    // Only walkable spans are counted here, so a tile without ground is an ordinary empty result,
    // not an error.
    if (chf->spanCount == 0) return nullptr;

    // Obstacles are cut before erosion so that erosion keeps agents a radius away from them as well.
    for (const Box& b : in.obstacles) {
        float ymin = b[0].y;
        float ymax = b[0].y;
        float xmin = b[0].x, xmax = b[0].x, zmin = b[0].z, zmax = b[0].z;
        for (const Vec3& c : b) {
            ymin = std::min(ymin, c.y);
            ymax = std::max(ymax, c.y);
            xmin = std::min(xmin, c.x);
            xmax = std::max(xmax, c.x);
            zmin = std::min(zmin, c.z);
            zmax = std::max(zmax, c.z);
        }
        if (xmax < bmin[0] || xmin > bmax[0] || zmax < bmin[2] || zmin > bmax[2]) continue;
        const std::vector<Vec2> hull = footprint(b);
        if (hull.size() < 3) continue;
        std::vector<float> poly;
        // The height stays 0 because the vertical range is passed separately below.
        for (const Vec2& p : hull) poly.insert(poly.end(), {p.x, 0.0f, p.y});
        // Anything hanging lower than a character's head blocks the ground under it.
        rcMarkConvexPolyArea(&ctx, poly.data(), static_cast<int>(hull.size()), ymin - s.agentHeight, ymax,
                             RC_NULL_AREA, *chf);
    }
    check(rcErodeWalkableArea(&ctx, g.walkableRadius, *chf), "erode");
    check(rcBuildDistanceField(&ctx, *chf), "distance field");
    // Needs the distance field from the step before. Sizes are in cells: at 0.25 m, isolated
    // regions below 64 cells (4 square metres) are dropped unless they touch the tile's border,
    // and those below 400 are merged where possible.
    check(rcBuildRegions(&ctx, *chf, g.border, 8 * 8, 20 * 20), "regions");

    RcPtr<rcContourSet> cset(rcAllocContourSet());
    check(cset && rcBuildContours(&ctx, *chf, 1.3f, g.maxEdgeLen, *cset), "contours");
    if (cset->nconts == 0) return nullptr;
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    check(pmesh && rcBuildPolyMesh(&ctx, *cset, DT_VERTS_PER_POLYGON, *pmesh), "polygon mesh");
    if (pmesh->npolys == 0) return nullptr;
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    check(dmesh && rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, g.cs * 6.0f, g.ch, *dmesh), "detail mesh");

    // Recast leaves the flags at zero, and Detour's standard query filter passes a polygon only if
    // it has a wanted flag.
    for (int i = 0; i < pmesh->npolys; ++i)
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->flags[i] = kWalkFlag;

    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // These three are in metres, not in the cell counts of Grid.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.maxClimb;
    p.tileX = tx;
    p.tileY = tz;
    p.tileLayer = 0;
    // Recast has already taken the border off these bounds, so they fit the tile's place in the
    // mesh.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = g.cs;
    p.ch = g.ch;
    p.buildBvTree = true;

    unsigned char* data = nullptr;
    check(dtCreateNavMeshData(&p, &data, &dataSize), "tile data");
    polygons = pmesh->npolys;
    return data;
}

}  // namespace

// Returns an empty Output when there is nothing to walk on and throws on unusable settings,
// coordinates or sizes. The mesh in the result is a raw pointer that the caller must free with
// dtFreeNavMesh.
Output build(const Input& in, const NavSettings& s) {
    if (in.walkable.empty()) return {};
    // Written as negated comparisons so that NaN is refused too.
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || !(s.agentHeight > 0.0f) || !(s.agentRadius >= 0.0f))
        throw std::runtime_error("navigation settings: cell sizes and agent height must be positive");
    for (const std::vector<Box>* boxes : {&in.walkable, &in.obstacles})
        for (const Box& b : *boxes)
            for (const Vec3& c : b)
                if (!(std::fabs(c.x) <= kMaxCoordinate && std::fabs(c.y) <= kMaxCoordinate &&
                      std::fabs(c.z) <= kMaxCoordinate))
                    throw std::runtime_error(
                        "navigation surface beyond the largest coordinate the mesh can hold");

    std::vector<float> verts;
    std::vector<int> tris;
    for (const Box& b : in.walkable) addBoxTriangles(b, verts, tris);
    const int nv = static_cast<int>(verts.size() / 3);
    const int nt = static_cast<int>(tris.size() / 3);
    // Starts as non-walkable; the marking below changes just the triangles within the slope limit.
    // Sides and undersides stay at 0 but are still rasterized as solid.
    std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
    {
        rcContext ctx(false);
        rcMarkWalkableTriangles(&ctx, s.maxSlopeDegrees, verts.data(), nv, tris.data(), nt, areas.data());
    }

    Grid g{};
    g.cs = s.cellSize;
    g.ch = s.cellHeight;
    rcCalcBounds(verts.data(), nv, g.bmin, g.bmax);
    // Ground on a multiple of the cell height sits mid-voxel, so rounding never flips its voxel.
    g.bmin[1] = (std::floor(g.bmin[1] / g.ch) - 1.5f) * g.ch;
    // Leaves room for a character standing on the highest ground.
    g.bmax[1] += s.agentHeight + g.ch;
    // Height and radius round up so clearance is never less than asked for, while climb rounds
    // down so no step is higher than allowed. A radius of 0.6 with 0.25 m cells becomes 3 cells.
    g.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / g.ch));
    g.walkableClimb = static_cast<int>(std::floor(s.maxClimb / g.ch));
    g.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / g.cs));
    // Erosion works inwards by the radius from every edge, so the border must be wider than that
    // to keep a tile's artificial edge from eating into its real area.
    g.border = g.walkableRadius + 3;
    g.tileCells = 32;
    g.maxEdgeLen = static_cast<int>(12.0f / g.cs);
    // Sizes are checked in doubles before any becomes an int: cells, tiles and spans all count in ints.
    const double cellsX = (static_cast<double>(g.bmax[0]) - g.bmin[0]) / g.cs;
    const double cellsZ = (static_cast<double>(g.bmax[2]) - g.bmin[2]) / g.cs;
    const double cellsY = (static_cast<double>(g.bmax[1]) - g.bmin[1]) / g.ch;
    constexpr double kMaxCells = 1 << 20;
    constexpr double kMaxSpanCells = 8000;  // below the heightfield's 13-bit span heights
    if (!(cellsX < kMaxCells && cellsZ < kMaxCells))
        throw std::runtime_error("navigation area too large for its cell size");
    if (!(cellsY < kMaxSpanCells)) throw std::runtime_error("navigation area too tall for its cell height");
    int gw = 0;
    int gh = 0;
    rcCalcGridSize(g.bmin, g.bmax, g.cs, &gw, &gh);
    // Rounds up so a partly filled last tile counts: 100 cells need 4 tiles of 32.
    const int64_t tw = (gw + g.tileCells - 1) / g.tileCells;
    const int64_t th = (gh + g.tileCells - 1) / g.tileCells;

    // Polygon references are 32 bits: tile bits + polygon bits + at least 10 salt bits.
    constexpr int kMaxTileBits = 14;
    if (tw * th > (int64_t{1} << kMaxTileBits)) {
        const double side = static_cast<double>(g.tileCells) * g.cs;
        throw std::runtime_error("navigation area " + std::to_string(static_cast<int64_t>(cellsX * g.cs)) +
                                 " x " + std::to_string(static_cast<int64_t>(cellsZ * g.cs)) +
                                 " m is too large: at most " + std::to_string(1 << kMaxTileBits) +
                                 " tiles of " + std::to_string(static_cast<int>(side)) + " m");
    }
    // Smallest power of two that holds all tiles; the rest of the 22 bits number polygons. 100
    // tiles take 7 bits and leave 15, while the full 14 leave 8, or 256 polygons per tile.
    int tileBits = 0;
    while ((int64_t{1} << tileBits) < tw * th) ++tileBits;
    const int polyBits = 22 - tileBits;

    dtNavMeshParams params{};
    // The same origin and tile size as in buildTile(), so that tx and tz mean the same tile to
    // Detour.
    rcVcopy(params.orig, g.bmin);
    params.tileWidth = static_cast<float>(g.tileCells) * g.cs;
    params.tileHeight = static_cast<float>(g.tileCells) * g.cs;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << polyBits;
    struct MeshDeleter {
        void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    };
    // Owned here until the end, so each throw below also frees the tiles already added.
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    check(mesh && dtStatusSucceed(mesh->init(&params)), "mesh");

    Output out;
    rcContext ctx(false);
    for (int tz = 0; tz < static_cast<int>(th); ++tz) {
        for (int tx = 0; tx < static_cast<int>(tw); ++tx) {
            int size = 0;
            int polys = 0;
            unsigned char* data = buildTile(ctx, g, s, verts, tris, areas, in, tx, tz, size, polys);
            if (!data) continue;
            if (polys >= params.maxPolys) {
                dtFree(data);
                throw std::runtime_error("navigation mesh: too many polygons in one tile");
            }
            // On success the flag makes the mesh owner of the data; on failure it is still ours to
            // free.
            if (dtStatusFailed(mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                throw std::runtime_error("navigation mesh: cannot add a tile");
            }
            out.polygons += polys;
            ++out.tiles;
        }
    }
    if (out.tiles == 0) return {};
    out.boundsMin = Vec3(g.bmin[0], g.bmin[1], g.bmin[2]);
    out.boundsMax = Vec3(g.bmax[0], g.bmax[1], g.bmax[2]);
    // Ownership passes to the caller only after nothing more can fail.
    out.mesh = mesh.release();
    return out;
}

}  // namespace resort::navbuild
