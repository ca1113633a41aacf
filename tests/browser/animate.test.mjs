// An animation written by `tressor animate`, played in a headless browser: the frame groups
// are shown in turn at the scene's frame rate, exactly one at a time, and the loop starts
// over. The frame shown is read from the page at set times of its animation clock (paused
// and set), and while it plays on its own.
//
// Environment: TRESSOR (the program), CHROMIUM (the browser, /usr/bin/chromium when left out),
// TRESSOR_ARTIFACTS (where the screenshot goes).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const tressor = process.env.TRESSOR || path.join(root, "build/release/app/tressor");
const artifacts = process.env.TRESSOR_ARTIFACTS || path.join(root, "build/browser-artifacts");
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";

// Five frames at 12 a second: a loop of 5/12 s, each frame shown for 1/12 s of it.
const kRate = 12;
const kFrames = 5;
const scene = {
  format: "tressor-scene",
  version: 1,
  frameRate: kRate,
  nodes: [
    { name: "Square", shape: { splines: [{ closed: true, knots: [[-5, -5], [5, -5], [5, 5], [-5, 5]].map((p) => ({ point: [...p, 0] })) }] } },
    { name: "Diamond", shape: { splines: [{ closed: true, knots: [[0, -9], [9, 0], [0, 9], [-9, 0]].map((p) => ({ point: [...p, 0] })) }] } },
    { name: "Path", shape: { splines: [{ knots: [{ point: [0, 0, 0], out: [60, 90, 0] }, { point: [200, 0, 0], in: [140, -90, 0] }] }] } },
  ],
  tressors: [{ name: "T", sources: ["Square", "Diamond"], path: "Path",
               params: { Density: 12, Curvature: { unit: "frame", keys: [[0, 1], [kFrames - 1, 4]] } } }],
};

let browser, folder, page;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  rmSync(path.join(artifacts, "animate-failure.png"), { force: true });
  folder = mkdtempSync(path.join(tmpdir(), "tressor-animate-"));
  writeFileSync(path.join(folder, "scene.json"), JSON.stringify(scene));
  execFileSync(tressor, ["animate", "scene.json", "--from", "0", "--to", String(kFrames - 1), "-o", "anim.svg"], { cwd: folder });
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ["--no-sandbox"] });
  page = await browser.newPage({ viewport: { width: 1100, height: 700 } });
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(pathToFileURL(path.join(folder, "anim.svg")).href);
});

after(async () => {
  if (browser) await browser.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

// The ids of the frame groups the page shows now, and the animation clock's time.
function shown() {
  return page.evaluate(() => ({
    time: document.documentElement.getCurrentTime(),
    groups: [...document.querySelectorAll("g[id^='frame-']")]
      .filter((g) => getComputedStyle(g).visibility === "visible")
      .map((g) => g.id),
  }));
}

async function failing(name, body) {
  try {
    await body();
  } catch (e) {
    await page.screenshot({ path: path.join(artifacts, "animate-failure.png") });
    throw new Error(`${name}: ${e.message}`);
  }
}

test("every frame is a group of the picture, the first shown before anything plays", async () => {
  await failing("groups", async () => {
    const ids = await page.evaluate(() => [...document.querySelectorAll("g[id^='frame-']")].map((g) => g.id));
    assert.deepEqual(ids, Array.from({ length: kFrames }, (_, i) => `frame-${i}`));
    await page.evaluate(() => {
      document.documentElement.pauseAnimations();
      document.documentElement.setCurrentTime(0);
    });
    assert.deepEqual((await shown()).groups, ["frame-0"]);
    assert.deepEqual(page.errors, []);
  });
});

test("on the paused clock, the frame of each moment shows, alone, and the loop starts over", async () => {
  await failing("paused clock", async () => {
    const loop = kFrames / kRate;
    // Inside each frame's share of the first loop, of the second, and further on.
    const moments = [];
    for (let k = 0; k < 3; ++k)
      for (let i = 0; i < kFrames; ++i) moments.push({ t: k * loop + (i + 0.5) / kRate, frame: i });
    moments.push({ t: 10 * loop + 0.2 / kRate, frame: 0 }, { t: 7 * loop + 4.9 / kRate, frame: 4 });
    for (const m of moments) {
      await page.evaluate((t) => {
        document.documentElement.pauseAnimations();
        document.documentElement.setCurrentTime(t);
      }, m.t);
      const now = await shown();
      assert.deepEqual(now.groups, [`frame-${m.frame}`], `at ${m.t.toFixed(4)} s`);
    }
  });
});

test("played on its own, the frames come in turn, one at a time, and loop", async () => {
  await failing("playing", async () => {
    await page.evaluate(() => {
      document.documentElement.setCurrentTime(0);
      document.documentElement.unpauseAnimations();
    });
    // The order of the frames seen, each change once, for over two loops.
    const seen = [];
    const end = Date.now() + 20000;
    for (let first = null; Date.now() < end;) {
      const now = await shown();
      assert.equal(now.groups.length, 1, `one frame at a time, at ${now.time} s: ${now.groups}`);
      if (first === null) first = now.time;
      if (seen.at(-1) !== now.groups[0]) seen.push(now.groups[0]);
      if (now.time - first > 2.5 * (kFrames / kRate) && seen.length > 2 * kFrames) break;
      await new Promise((r) => setTimeout(r, 5));
    }
    assert.ok(seen.length > 2 * kFrames, `the frames changed: ${seen}`);
    // Each change is to the next frame, the last followed by the first (a slow page may
    // skip a frame now and then, never go back).
    const index = seen.map((id) => Number(id.slice("frame-".length)));
    let loops = 0;
    for (let i = 1; i < index.length; ++i) {
      const step = (index[i] - index[i - 1] + kFrames) % kFrames;
      assert.ok(step >= 1 && step <= 2, `from frame ${index[i - 1]} to ${index[i]}: ${index}`);
      if (index[i] < index[i - 1]) ++loops;
    }
    assert.ok(loops >= 2, `it looped: ${index}`);
  });
});
