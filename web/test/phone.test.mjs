// Plays the phone build in headless Chromium on a phone-sized touch screen: a new game shows "$ 0", a
// finger drag walks the hero onto a money pile and the balance grows, and a station bought by standing
// on its pad is still bought after the page is reloaded. Screenshots of the phone view go to web/test/out/.
//
// usage: node phone.test.mjs [BUILD_DIR]   (default: build-web at the top of the checkout)
// The browser is Chromium from PATH, or the one CHROMIUM names; it is never downloaded.
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const buildDir = resolve(process.argv[2] || join(root, 'build-web'));
const outDir = join(here, 'out');
mkdirSync(outDir, { recursive: true });

// Phone viewport (CSS pixels) and where a thumb rests to steer.
const VIEW = { width: 390, height: 844 };
const CENTER = { x: VIEW.width / 2, y: VIEW.height / 2 };
const DRAG = 60;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no Chromium on PATH (install Debian\'s chromium or set CHROMIUM)');
}

function serve(dir) {
  return new Promise((ok, fail) => {
    const server = spawn('python3', [join(root, 'web/serve.py'), dir, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.on('data', (d) => {
      const m = /serving (http:\/\/\S+)/.exec(d.toString());
      if (m) ok({ server, url: m[1] });
    });
    server.on('exit', (code) => fail(new Error(`the server stopped (${code})`)));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// `describe` (optional) says what the game looked like when the wait gave up.
async function waitFor(what, predicate, timeoutMs, describe) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await predicate();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${describe ? `: ${await describe()}` : ''}`);
    await sleep(100);
  }
}

const state = (page) => page.evaluate(() => window.resortState());

async function load(page, url) {
  await page.goto(url + 'index.html');
  await page.waitForFunction(() => window.resortFirstFrameMs !== undefined, null, { timeout: 60000 });
  // A few frames, so the game manager has read the store.
  const start = (await state(page)).frames;
  await waitFor('the game to run', async () => (await state(page)).frames >= start + 3, 30000);
  return state(page);
}

// One finger on the canvas, through the touch events a phone sends.
class Finger {
  constructor(cdp) { this.cdp = cdp; this.down = false; }
  async move(dx, dy) {
    const point = { x: CENTER.x + dx * DRAG, y: CENTER.y + dy * DRAG };
    if (!this.down) {
      await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [CENTER] });
      this.down = true;
    }
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point] });
  }
  async lift() {
    if (!this.down) return;
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    this.down = false;
  }
}

// Steers the hero to a point of the beach (world x, z); world +x is screen right and +z screen up. Far off,
// the finger stays down and is re-aimed every poll. A software renderer draws few frames a second and the
// browser hands touch moves over once a frame, so near the goal the aim would lag behind the hero: there
// it takes short strokes (press, aim, let go) and looks again after each.
async function walkTo(page, finger, target, { within = 0.7, timeoutMs = 120000 } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const s = await state(page);
    const [x, , z] = s.hero.position;
    const dx = target[0] - x, dz = target[1] - z;
    const d = Math.hypot(dx, dz);
    if (process.env.RESORT_TEST_TRACE) console.log(`walk to (${target}): hero (${x.toFixed(2)}, ${z.toFixed(2)}) frame ${s.frames} ${s.money.label}`);
    if (d < within) {
      await finger.lift();
      return s;
    }
    if (Date.now() > end) throw new Error(`the hero did not reach (${target}); it is at (${x.toFixed(2)}, ${z.toFixed(2)})`);
    await finger.move(dx / d, -dz / d);
    if (d < 3) {
      await finger.lift();
      // Let the stroke's frames pass before looking again.
      const frame = s.frames;
      await waitFor('a frame', async () => (await state(page)).frames >= frame + 2, 10000);
    } else {
      await sleep(30);
    }
  }
}

const PILES = [[3, -3], [-3, -6]];
const SUNBED = [-6, 9];
const SUNBED_PRICE = 40;
// East of the sunbed, clear of every pad: the way to the sunbed and the place to step off it.
const BESIDE_SUNBED = [1, 8.5];

const { server, url } = await serve(buildDir);
const executablePath = findChromium();
const browser = await chromium.launch({
  executablePath,
  headless: true,
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
         '--autoplay-policy=no-user-gesture-required'],
});
let failed = false;
try {
  const context = await browser.newContext({ viewport: VIEW, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  // Only the first context's problems count; the bad-condition pages below fail on purpose.
  const cdp = await context.newCDPSession(page);
  const finger = new Finger(cdp);

  // A new game.
  let s = await load(page, url);
  assert.equal(s.money.label, '$ 0', 'a new game starts with no money');
  assert.equal(s.stations.Sunbed2.bought, false);
  const firstFrameMs = await page.evaluate(() => window.resortFirstFrameMs);
  await page.screenshot({ path: join(outDir, 'new-game.png') });
  console.log(`phone test: new game shown (first frame ${firstFrameMs.toFixed(0)} ms after navigation)`);

  // A drag onto the first pile: the hero picks the notes up.
  await walkTo(page, finger, PILES[0]);
  s = await waitFor('money on the hero', async () => {
    const now = await state(page);
    return now.money.amount > 0 ? now : null;
  }, 60000);
  assert.notEqual(s.money.label, '$ 0');
  assert.ok(s.hero.stackNumber > 0, 'the notes are on the hero');
  await sleep(500);
  await page.screenshot({ path: join(outDir, 'money-on-hero.png') });
  console.log(`phone test: picked up money, the label reads "${s.money.label}"`);

  // Money from the piles for what is left of the first sunbed's price, then the pad until it is bought.
  // The way there passes east of the vending machine's pad (-3..-1, 5..7), where a hero standing still
  // would pay towards the machine; should anything on the way take some of the money all the same, the
  // hero fetches more and comes back.
  const gather = async (wanted) => {
    for (let round = 0; (await state(page)).money.amount < wanted; ++round) {
      if (round >= 40) throw new Error(`still only ${(await state(page)).money.label} after ${round} trips to the piles`);
      const pile = PILES[round % PILES.length];
      await walkTo(page, finger, pile);
      const before = (await state(page)).money.amount;
      // Stand while the pile hands notes over (it refills over time).
      await waitFor('the pile to pay', async () => (await state(page)).money.amount > before, 8000).catch(() => {});
      await sleep(1500);
    }
  };
  for (let attempt = 0; ; ++attempt) {
    s = await state(page);
    if (s.stations.Sunbed2.bought) break;
    if (attempt >= 4) {
      throw new Error(`Sunbed2 is not bought after ${attempt} tries: ${s.stations.Sunbed2.amount} of ${SUNBED_PRICE} paid`);
    }
    await gather(SUNBED_PRICE - s.stations.Sunbed2.amount);
    await walkTo(page, finger, BESIDE_SUNBED);
    await walkTo(page, finger, SUNBED, { within: 0.8 });
    await waitFor('the sunbed to be bought or the money to run out', async () => {
      const now = await state(page);
      return now.stations.Sunbed2.bought || now.money.amount <= 0 ? now : null;
    }, 90000, async () => {
      const now = await state(page);
      const [x, , z] = now.hero.position;
      return `hero at (${x.toFixed(2)}, ${z.toFixed(2)}), pressed ${now.hero.pressed}, balance ${now.money.amount}, ` +
        `${now.stations.Sunbed2.amount} of ${SUNBED_PRICE} paid`;
    });
    // The purchase completes on the frame after the last payment.
    await sleep(500);
  }
  const balance = s.money.amount;
  console.log(`phone test: bought Sunbed2, balance ${s.money.label}`);
  // Step off so nothing else is being paid for, and let the store reach IndexedDB.
  await walkTo(page, finger, BESIDE_SUNBED, { within: 0.8 });
  await sleep(1500);
  await waitFor('the save to reach IndexedDB', async () => !(await page.evaluate(() => window.resortSaving())), 10000);
  const saved = (await state(page)).prefs;

  // A reload: the store comes back from IndexedDB.
  s = await load(page, url);
  assert.equal(s.stations.Sunbed2.bought, true, 'the sunbed is still bought after a reload');
  assert.equal(s.prefs.Sunbed2, saved.Sunbed2);
  assert.ok(Math.abs(s.prefs.TotalMoney - saved.TotalMoney) < 1e-3, 'the balance is kept');
  assert.ok(Math.abs(s.money.amount - saved.TotalMoney) < 1e-3 || s.money.amount >= balance - SUNBED_PRICE);
  await page.screenshot({ path: join(outDir, 'after-reload.png') });
  console.log(`phone test: after a reload Sunbed2 is bought and the balance reads "${s.money.label}"`);

  assert.deepEqual(problems, [], 'no page errors');

  // A store that IndexedDB hands back damaged: a new game, said once on the console.
  await page.evaluate(() => new Promise((done, fail) => {
    const open = indexedDB.open('/save');
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const files = db.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
      const get = files.get('/save/prefs.sqlite3');
      get.onsuccess = () => {
        const entry = get.result;
        entry.contents = new TextEncoder().encode('this is not a database '.repeat(200));
        entry.timestamp = new Date();
        files.put(entry, '/save/prefs.sqlite3').onsuccess = () => { db.close(); done(); };
      };
    };
  }));
  const warnings = [];
  const listen = (m) => warnings.push(m.text());
  page.on('console', listen);
  s = await load(page, url);
  page.off('console', listen);
  assert.equal(s.money.label, '$ 0', 'a damaged store starts a new game');
  assert.equal(s.stations.Sunbed2.bought, false);
  const told = warnings.filter((w) => /not a valid store/.test(w));
  assert.equal(told.length, 1, `one console message about the damaged store (got ${JSON.stringify(warnings)})`);
  console.log(`phone test: a damaged store starts a new game: ${told[0]}`);
  await context.close();

  // Bad conditions get a message on the page, not a blank canvas.
  const notice = async (setUp) => {
    const c = await browser.newContext({ viewport: VIEW, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    const p = await c.newPage();
    await setUp(c, p);
    await p.goto(url + 'index.html');
    await p.waitForFunction(() => document.getElementById('notice').textContent !== '', null, { timeout: 60000 });
    const text = await p.evaluate(() => document.getElementById('notice').textContent);
    await c.close();
    return text;
  };
  const noWebgl2 = await notice((c) => c.addInitScript(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function(kind, ...rest) {
      return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
    };
  }));
  assert.match(noWebgl2, /no WebGL 2/);
  const noWasm = await notice((c) => c.route('**/resort.wasm', (r) => r.fulfill({ status: 404, body: '' })));
  assert.match(noWasm, /failed to load/);
  const noStorage = await notice((c) => c.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('denied', 'SecurityError'); } });
  }));
  assert.match(noStorage, /does not let the game store data/);
  console.log('phone test: no WebGL 2, a missing wasm and refused storage each get a message on the page');
  console.log('phone test: passed');
} catch (e) {
  failed = true;
  console.error(`phone test: FAILED: ${e.stack || e}`);
} finally {
  await browser.close();
  server.kill();
}
process.exit(failed ? 1 : 0);
