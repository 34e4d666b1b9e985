// Measures the phone build in headless Chromium (WebGL2 on SwiftShader, the CPU renderer): the time from
// navigation to the first frame on screen, and the median frame time while a new game runs, for each
// viewport given. Prints one JSON object.
//
// usage: node bench.mjs BUILD_DIR [--runs N] [--seconds S] [WIDTHxHEIGHT@DPR ...]
import { spawn, execFileSync } from 'node:child_process';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const args = process.argv.slice(2);
let buildDir = join(root, 'build-web'), runs = 5, seconds = 6;
const viewports = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else if (args[i] === '--seconds') seconds = Number(args[++i]);
  else if (/^\d+x\d+@[\d.]+$/.test(args[i])) {
    const [, w, h, d] = /^(\d+)x(\d+)@([\d.]+)$/.exec(args[i]);
    viewports.push({ width: +w, height: +h, dpr: +d });
  } else buildDir = resolve(args[i]);
}
if (!viewports.length) viewports.push({ width: 390, height: 844, dpr: 3 });

const chromiumPath = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };

const server = spawn('python3', [join(root, 'web/serve.py'), buildDir, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((ok) => server.stdout.on('data', (d) => {
  const m = /serving (http:\/\/\S+)/.exec(d.toString());
  if (m) ok(m[1]);
}));
const browser = await chromium.launch({
  executablePath: chromiumPath, headless: true,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
const result = { chromium: browser.version(), viewports: [] };
try {
  for (const v of viewports) {
    const firsts = [], frameMedians = [];
    for (let r = 0; r < runs; ++r) {
      // A fresh context each run: nothing cached, no stored progress (a new game).
      const context = await browser.newContext({ viewport: { width: v.width, height: v.height },
        deviceScaleFactor: v.dpr, isMobile: v.dpr > 1, hasTouch: true });
      const page = await context.newPage();
      await page.goto(url + 'index.html');
      await page.waitForFunction(() => window.resortFirstFrameMs !== undefined, null, { timeout: 120000 });
      firsts.push(await page.evaluate(() => window.resortFirstFrameMs));
      if (r < Math.min(runs, 3)) {
        // The game draws in its own animation-frame callback; the spacing of the callbacks is the frame time.
        const intervals = await page.evaluate((ms) => new Promise((done) => {
          const stamps = [];
          const start = performance.now();
          const tick = (t) => {
            stamps.push(t);
            if (t - start < ms) requestAnimationFrame(tick);
            else done(stamps.slice(1).map((s, i) => s - stamps[i]));
          };
          requestAnimationFrame(tick);
        }), seconds * 1000);
        frameMedians.push(median(intervals.slice(5)));
      }
      await context.close();
    }
    result.viewports.push({ viewport: `${v.width}x${v.height}@${v.dpr}`,
      drawing_buffer: `${Math.round(v.width * v.dpr)}x${Math.round(v.height * v.dpr)}`,
      first_frame_ms_median: Math.round(median(firsts)), first_frame_ms_all: firsts.map(Math.round),
      frame_ms_median: +median(frameMedians).toFixed(1), frame_ms_runs: frameMedians.map((f) => +f.toFixed(1)) });
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(JSON.stringify(result, null, 1));
