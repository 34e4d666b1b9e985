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

// Walkable polygons carry this flag; the crowd's and the queries' filters include only it.
constexpr unsigned short kWalkFlag = 1;

struct RcDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RcPtr = std::unique_ptr<T, RcDeleter>;

void check(bool ok, const char* step) {
    if (!ok) throw std::runtime_error(std::string("navigation mesh build failed at ") + step);
}

// Six faces of a box as corner indices (corner i has x from bit 0, y from bit 1, z from bit 2).
constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};

// Appends the box's twelve triangles wound outwards, whatever mirroring its transform has.
void addBoxTriangles(const Box& b, std::vector<float>& verts, std::vector<int>& tris) {
    const int base = static_cast<int>(verts.size() / 3);
    Vec3 mid(0.0f);
    for (const Vec3& c : b) {
        verts.push_back(c.x);
        verts.push_back(c.y);
        verts.push_back(c.z);
        mid += c * 0.125f;
    }
    for (const auto& f : kFaces) {
        const Vec3 n = glm::cross(b[f[1]] - b[f[0]], b[f[2]] - b[f[0]]);
        const Vec3 faceMid = (b[f[0]] + b[f[1]] + b[f[2]] + b[f[3]]) * 0.25f;
        const bool outward = glm::dot(n, faceMid - mid) >= 0.0f;
        const int q[4] = {f[0], f[1], f[2], f[3]};
        const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& t : order) {
            if (outward) {
                tris.insert(tris.end(), {base + q[t[0]], base + q[t[1]], base + q[t[2]]});
            } else {
                tris.insert(tris.end(), {base + q[t[0]], base + q[t[2]], base + q[t[1]]});
            }
        }
    }
}

float cross2(const Vec2& o, const Vec2& a, const Vec2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Footprint of a box on the ground plane: the convex hull of its corners (monotone chain).
std::vector<Vec2> footprint(const Box& b) {
    std::vector<Vec2> p;
    for (const Vec3& c : b) p.emplace_back(c.x, c.z);
    std::sort(p.begin(), p.end(), [](const Vec2& a, const Vec2& c) { return a.x < c.x || (a.x == c.x && a.y < c.y); });
    std::vector<Vec2> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross2(hull[k - 2], hull[k - 1], p[i]) <= 0.0f) --k;
        hull[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross2(hull[k - 2], hull[k - 1], p[i - 1]) <= 0.0f) --k;
        hull[k++] = p[i - 1];
    }
    hull.resize(k > 0 ? k - 1 : 0);
    return hull;
}

}  // namespace

Box boxCorners(const Mat4& world, const Vec3& center, const Vec3& size) {
    Box b;
    for (int i = 0; i < 8; ++i) {
        const Vec3 sign((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        b[i] = Vec3(world * Vec4(center + sign * size, 1.0f));
    }
    return b;
}

float meshHeightOffset(const NavSettings& s) { return 0.5f * s.cellHeight; }

Output build(const Input& in, const NavSettings& s) {
    if (in.walkable.empty()) return {};
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || !(s.agentHeight > 0.0f) || s.agentRadius < 0.0f)
        throw std::runtime_error("navigation settings: cell sizes and agent height must be positive");

    std::vector<float> verts;
    std::vector<int> tris;
    for (const Box& b : in.walkable) addBoxTriangles(b, verts, tris);
    const int nv = static_cast<int>(verts.size() / 3);
    const int nt = static_cast<int>(tris.size() / 3);

    float bmin[3];
    float bmax[3];
    rcCalcBounds(verts.data(), nv, bmin, bmax);
    // Ground on a multiple of the cell height sits mid-voxel, so rounding never flips its voxel.
    const float cs = s.cellSize;
    const float ch = s.cellHeight;
    bmin[1] = (std::floor(bmin[1] / ch) - 1.5f) * ch;
    bmax[1] += s.agentHeight + ch;
    // A margin of two cells keeps the outer rim's voxels inside the grid.
    bmin[0] -= 2 * cs;
    bmin[2] -= 2 * cs;
    bmax[0] += 2 * cs;
    bmax[2] += 2 * cs;

    const int walkableHeight = static_cast<int>(std::ceil(s.agentHeight / ch));
    const int walkableClimb = static_cast<int>(std::floor(s.maxClimb / ch));
    const int walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cs));
    const float maxEdgeLen = 12.0f;
    int w = 0;
    int h = 0;
    rcCalcGridSize(bmin, bmax, cs, &w, &h);
    if (w > 0xffff - 2 || h > 0xffff - 2) throw std::runtime_error("navigation area too large for its cell size");

    rcContext ctx(false);
    RcPtr<rcHeightfield> solid(rcAllocHeightfield());
    check(solid && rcCreateHeightfield(&ctx, *solid, w, h, bmin, bmax, cs, ch), "heightfield");
    std::vector<unsigned char> areas(static_cast<size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, s.maxSlopeDegrees, verts.data(), nv, tris.data(), nt, areas.data());
    check(rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid, walkableClimb),
          "rasterize");
    rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

    RcPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    check(chf && rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf), "compact heightfield");
    solid.reset();

    // Obstacles are cut before erosion so that erosion keeps agents a radius away from them as well.
    for (const Box& b : in.obstacles) {
        const std::vector<Vec2> hull = footprint(b);
        if (hull.size() < 3) continue;
        std::vector<float> poly;
        for (const Vec2& p : hull) poly.insert(poly.end(), {p.x, 0.0f, p.y});
        float ymin = b[0].y;
        float ymax = b[0].y;
        for (const Vec3& c : b) {
            ymin = std::min(ymin, c.y);
            ymax = std::max(ymax, c.y);
        }
        // Anything hanging lower than a character's head blocks the ground under it.
        rcMarkConvexPolyArea(&ctx, poly.data(), static_cast<int>(hull.size()), ymin - s.agentHeight, ymax,
                             RC_NULL_AREA, *chf);
    }
    check(rcErodeWalkableArea(&ctx, walkableRadius, *chf), "erode");
    check(rcBuildDistanceField(&ctx, *chf), "distance field");
    check(rcBuildRegions(&ctx, *chf, 0, 8 * 8, 20 * 20), "regions");

    RcPtr<rcContourSet> cset(rcAllocContourSet());
    check(cset && rcBuildContours(&ctx, *chf, 1.3f, static_cast<int>(maxEdgeLen / cs), *cset), "contours");
    if (cset->nconts == 0) return {};
    RcPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    check(pmesh && rcBuildPolyMesh(&ctx, *cset, DT_VERTS_PER_POLYGON, *pmesh), "polygon mesh");
    if (pmesh->npolys == 0) return {};
    RcPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    check(dmesh && rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cs * 6.0f, ch * 1.0f, *dmesh), "detail mesh");
    if (pmesh->nverts >= 0xffff) throw std::runtime_error("navigation mesh has too many vertices");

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
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.maxClimb;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;

    Output out;
    check(dtCreateNavMeshData(&p, &out.data, &out.size), "mesh data");
    out.polygons = pmesh->npolys;
    return out;
}

}  // namespace resort::navbuild
