// The studio's page in a headless browser, driven as a person drives it, against the real
// `tressor studio` on a copy of a scene in a temporary folder. What the page shows is checked
// on the page; what the program holds, through its API; and the recorded script, by a replay.
//
// Environment: TRESSOR (the program), CHROMIUM (the browser, /usr/bin/chromium when left out),
// TRESSOR_ARTIFACTS (where the screenshots go).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, copyFileSync, readFileSync, appendFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const tressor = process.env.TRESSOR || path.join(root, "build/release/app/tressor");
const artifacts = process.env.TRESSOR_ARTIFACTS || path.join(root, "build/browser-artifacts");
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";

let browser;
const studios = [];
const folders = [];

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  // A failure's screenshots are of the run that failed only.
  for (const name of ["studio-failure.png", "studio-tour-failure.png"]) rmSync(path.join(artifacts, name), { force: true });
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ["--no-sandbox"] });
});

after(async () => {
  if (browser) await browser.close();
  for (const s of studios) s.process.kill("SIGTERM");
  for (const f of folders) rmSync(f, { recursive: true, force: true });
});

// A folder of its own holding a copy of `scene`.
function folderWith(scene) {
  const folder = mkdtempSync(path.join(tmpdir(), "tressor-studio-"));
  folders.push(folder);
  copyFileSync(scene, path.join(folder, path.basename(scene)));
  return folder;
}

// `tressor studio` started in `folder`; resolves once it says its address.
function startStudio(folder, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(tressor, ["studio", ...args], { cwd: folder, stdio: ["ignore", "pipe", "pipe"] });
    let out = "", err = "";
    const exited = new Promise((done) => child.on("exit", (code, signal) => done({ code, signal, err })));
    const timer = setTimeout(() => reject(new Error("the studio said no address: " + out + err)), 15000);
    child.stderr.on("data", (d) => { err += d; });
    child.stdout.on("data", (d) => {
      out += d;
      const m = /Tressor studio: (http:\/\/\S+)/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      const url = new URL(m[1]);
      const studio = { process: child, exited, url: m[1], origin: url.origin, token: url.searchParams.get("token") };
      studios.push(studio);
      resolve(studio);
    });
    child.on("exit", (code) => reject(new Error(`the studio ended (${code}): ${err}`)));
  });
}

async function api(studio, method, route, body) {
  const response = await fetch(studio.origin + route, {
    method,
    headers: { "X-Tressor-Token": studio.token, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  assert.equal(response.status, 200, `${method} ${route}: ${await response.clone().text()}`);
  return response.json();
}

async function openPage(studio) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  page.requests = [];
  page.on("request", (r) => {
    if (r.method() === "POST") page.requests.push(`${r.url().replace(/^.*\/api/, "")} ${r.postData()}`);
  });
  page.setDefaultTimeout(10000);
  await page.goto(studio.url);
  await page.waitForSelector("body[data-ready]");
  return page;
}

// The page's point in the viewport where `node` is drawn (its first drawn point), from the
// view the page shows (the top view at zoom extents, as the page starts).
async function pointOf(studio, page, node) {
  const box = await page.locator("#canvas").boundingBox();
  const width = Math.round(box.width), height = Math.round(box.height);
  const doc = await api(studio, "GET", `/api/view?view=top&width=${width}&height=${height}`);
  const drawn = doc.nodes.find((n) => n.name === node);
  assert.ok(drawn && drawn.primitives.length > 0, `${node} is drawn`);
  const p = drawn.primitives[0].points;
  const m = doc.matrix;
  const w = p[0] * m[0][3] + p[1] * m[1][3] + p[2] * m[2][3] + m[3][3];
  const x = (p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0]) / w;
  const y = (p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1]) / w;
  return { x: box.x + x, y: box.y + y };
}

// Waits until `check` holds, asking again every 50 ms, for at most 10 s.
async function until(check, what) {
  for (const end = Date.now() + 10000; Date.now() < end;) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`waited in vain for ${what}`);
}

async function clickNode(studio, page, node) {
  const at = await pointOf(studio, page, node);
  await page.mouse.click(at.x, at.y);
}

const shapesList = (page) => page.getByRole("region", { name: "Shapes", exact: true }).getByRole("listbox", { name: "Shapes" });

async function listTexts(page) {
  return shapesList(page).getByRole("option").allTextContents();
}

async function expectList(page, expected) {
  await page.waitForFunction(
    (want) => {
      const items = [...document.querySelectorAll("#c-Shapes-1001 [role=option]")].map((li) => li.textContent);
      return JSON.stringify(items) === JSON.stringify(want);
    },
    expected, { timeout: 5000 },
  ).catch(() => {});
  assert.deepEqual(await listTexts(page), expected);
}

// What two states share that a replay reproduces: the nodes, and every object's parameters
// and output.
function sceneOf(state) {
  return {
    nodes: state.nodes.map((n) => ({ name: n.name, parent: n.parent, position: n.position })),
    tressors: state.tressors.map((t) => ({ name: t.name, params: t.params, output: t.output })),
  };
}

async function shot(page, name) {
  await page.screenshot({ path: path.join(artifacts, name) });
}

test("a person assembles sources, edits, undoes, deletes, saves and opens; the record replays", async () => {
  const scene = path.join(here, "picks.json");
  const folder = folderWith(scene);
  const studio = await startStudio(folder, ["picks.json", "--port", "0", "--record", "record.jsonl"]);
  const page = await openPage(studio);
  try {
    await scenario(studio, page, folder);
  } catch (e) {
    await shot(page, "studio-failure.png");
    console.error("requests:\n" + page.requests.slice(-12).join("\n"));
    const state = await api(studio, "GET", "/api/state").catch(() => null);
    if (state) console.error("state at the failure:", JSON.stringify({ undo: state.undo, redo: state.redo,
      params: state.tressors.map((t) => t.params), controls: state.rollouts.Distribution }));
    throw e;
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

async function scenario(studio, page, folder) {
  // The page asks with the token of its address; a request without it is refused.
  const refused = await fetch(studio.origin + "/api/state");
  assert.equal(refused.status, 403);

  // Select the object in the outline: its rollouts open, each a region named by its title.
  await page.getByRole("listbox", { name: "Scene" }).getByRole("option", { name: "Tressor01" }).click();
  for (const title of ["Shapes", "Path", "Distribution", "Transform", "Modulation"]) {
    await page.getByRole("region", { name: title, exact: true }).waitFor();
  }
  await expectList(page, []);

  // Add, then three sources picked in the viewport; the Add button shows itself pressed.
  const shapes = page.getByRole("region", { name: "Shapes", exact: true });
  await shapes.getByRole("button", { name: "Add" }).click();
  await page.waitForSelector("#c-Shapes-1003[aria-pressed=true]");
  // In the pick mode the cursor tells whether the node under it may be picked.
  const square = await pointOf(studio, page, "Square");
  await page.mouse.move(square.x, square.y);
  await page.waitForSelector("#canvas.pick-yes");
  for (const node of ["Square", "Diamond", "Triangle"]) {
    await clickNode(studio, page, node);
    await page.waitForFunction((n) =>
      [...document.querySelectorAll("#c-Shapes-1001 [role=option]")].some((li) => li.textContent === n), node);
  }
  await expectList(page, ["Square", "Diamond", "Triangle"]);
  // Escape ends the pick mode.
  await page.locator("#canvas").focus();
  await page.keyboard.press("Escape");
  await page.waitForSelector("#c-Shapes-1003[aria-pressed=false]");
  await shot(page, "studio-picked.png");

  // The third entry up twice.
  await shapesList(page).getByRole("option", { name: "Triangle" }).click();
  await page.waitForSelector("#c-Shapes-1001 [aria-selected=true]:text('Triangle')");
  const up = shapes.getByRole("button", { name: "Up" });
  await up.click();
  await expectList(page, ["Square", "Triangle", "Diamond"]);
  await up.click();
  await expectList(page, ["Triangle", "Square", "Diamond"]);
  assert.match(await page.locator("#undo").textContent(), /^Undo \S/);

  // A typed Density changes the copies the viewport tells of.
  const copies = async () => Number(await page.locator("#view-info").getAttribute("data-copies"));
  const before = await copies();
  const density = page.getByRole("region", { name: "Distribution", exact: true }).getByRole("spinbutton", { name: "Density", exact: true });
  await density.fill("400");
  await density.press("Enter");
  await page.waitForFunction((n) => Number(document.querySelector("#view-info").dataset.copies) !== n, before);
  assert.ok((await copies()) > before, `more copies at a higher density (${before} -> ${await copies()})`);
  assert.equal(await density.inputValue(), "400.0");

  // A drag of the Curvature spinner: the value follows the mouse, one undo step.
  const curvature = page.getByRole("spinbutton", { name: "Curvature", exact: true });
  const handle = page.locator("#c-Distribution-1094 + .handle");
  const undoSteps = (await api(studio, "GET", "/api/state")).undo.length;
  const h = await handle.boundingBox();
  await page.mouse.move(h.x + h.width / 2, h.y + h.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 10; ++i) await page.mouse.move(h.x + h.width / 2, h.y + h.height / 2 - 5 * i);
  // The object rebuilds while the mouse is still down, with no undo step yet.
  const curvatureNow = async () => (await api(studio, "GET", "/api/state")).tressors[0].params.Curvature;
  await until(async () => (await curvatureNow()) > 1, "a live Curvature during the drag");
  assert.equal((await api(studio, "GET", "/api/state")).undo.length, undoSteps);
  await page.mouse.up();
  await page.waitForFunction(() => document.querySelector("#c-Distribution-1094").value !== "1.0");
  await until(async () => (await api(studio, "GET", "/api/state")).undo.length === undoSteps + 1, "one step");
  const dragged = Number(await curvature.inputValue());
  assert.ok(dragged > 1, `Curvature dragged up to ${dragged}`);
  await shot(page, "studio-edited.png");

  // Ctrl+Z twice: the drag and the Density undone, the list as it was.
  await page.locator("#canvas").focus();
  await page.keyboard.press("Control+z");
  await page.waitForFunction(() => document.querySelector("#c-Distribution-1094").value === "1.0");
  await page.keyboard.press("Control+z");
  await page.waitForFunction(() => document.querySelector("#c-Distribution-1041").value === "10.0");
  await expectList(page, ["Triangle", "Square", "Diamond"]);
  // And Ctrl+Y redoes the Density.
  await page.keyboard.press("Control+y");
  await page.waitForFunction(() => document.querySelector("#c-Distribution-1041").value === "400.0");

  // A source selected in the viewport and deleted with the Delete key: the host's warning.
  await clickNode(studio, page, "Square");
  await page.waitForSelector("#outline [aria-selected=true]:text('Square')");
  await page.keyboard.press("Delete");
  const warning = page.getByRole("dialog", { name: "Warning!" });
  await warning.waitFor();
  assert.match(await warning.textContent(), /will be deleted/);
  await shot(page, "studio-warning.png");
  await warning.getByRole("button", { name: "OK" }).click();
  await warning.waitFor({ state: "hidden" });
  await page.getByRole("listbox", { name: "Scene" }).getByRole("option", { name: "Tressor01" }).click();
  await expectList(page, ["Triangle", "Diamond"]);

  // Save, reload the page, open what was saved: the same scene.
  await page.getByRole("toolbar", { name: "Toolbar" }).getByRole("button", { name: "Save" }).click();
  const saveDialog = page.getByRole("dialog", { name: "Save" });
  await saveDialog.getByRole("textbox", { name: "File name" }).fill("saved.trs");
  await saveDialog.getByRole("button", { name: "Save" }).click();
  await page.waitForSelector("#status:text('Saved saved.trs')");
  const saved = sceneOf(await api(studio, "GET", "/api/state"));

  await page.reload();
  await page.waitForSelector("body[data-ready]");
  await page.getByRole("button", { name: "Open" }).click();
  const openDialog = page.getByRole("dialog", { name: "Open" });
  await openDialog.getByRole("option", { name: "saved.trs" }).click();
  await openDialog.getByRole("button", { name: "Open" }).click();
  await openDialog.waitFor({ state: "hidden" });
  const opened = await api(studio, "GET", "/api/state");
  assert.deepEqual(sceneOf(opened), saved);
  await page.getByRole("listbox", { name: "Scene" }).getByRole("option", { name: "Tressor01" }).click();
  await expectList(page, ["Triangle", "Diamond"]);
  await shot(page, "studio-opened.png");

  // The record replays to the same final state.
  const final = await api(studio, "GET", "/api/state");
  appendFileSync(path.join(folder, "record.jsonl"), '{"do": "state"}\n');
  execFileSync(tressor, ["replay", "picks.json", "record.jsonl", "-o", "replayed.json"], { cwd: folder });
  const replayed = JSON.parse(readFileSync(path.join(folder, "replayed.json"), "utf8"));
  assert.deepEqual(sceneOf(replayed.states[replayed.states.length - 1]), sceneOf(final));

  // Quit ends the program, cleanly.
  await page.getByRole("button", { name: "Quit" }).click();
  const end = await studio.exited;
  assert.deepEqual({ code: end.code, signal: end.signal }, { code: 0, signal: null }, end.err);
}

test("the tour's scene: creating, moving a node, the views, playing and exporting", async () => {
  const folder = folderWith(path.join(root, "examples/star_to_circle.json"));
  const studio = await startStudio(folder, ["star_to_circle.json", "--port", "0"]);
  const page = await openPage(studio);
  try {
    await tour(studio, page);
  } catch (e) {
    await shot(page, "studio-tour-failure.png");
    throw e;
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

async function tour(studio, page) {
  const outline = page.getByRole("listbox", { name: "Scene" });
  await outline.getByRole("option", { name: "Tressor01" }).click();
  await page.getByRole("region", { name: "Distribution", exact: true }).waitFor();
  await page.waitForTimeout(300);
  await shot(page, "studio.png");

  // Every control is named by its caption (a spinner by its edit field's), in the region of
  // its rollout named by the title; a closed rollout opens from its title.
  const roles = { button: "button", custbutton: "button", checkbox: "checkbox", combobox: "combobox", custedit: "spinbutton",
    listview: "listbox" };
  const state = await api(studio, "GET", "/api/state");
  let named = 0;
  for (const [word, rollout] of Object.entries(state.rollouts)) {
    const region = page.getByRole("region", { name: word, exact: true });
    const title = region.getByRole("button", { name: word, exact: true }).first();
    if ((await title.getAttribute("aria-expanded")) !== "true") await title.click();
    for (const c of Object.values(rollout.controls)) {
      if (!c.visible || !c.caption || !roles[c.kind]) continue;
      const count = await region.getByRole(roles[c.kind], { name: c.caption, exact: true }).count();
      assert.ok(count >= 1, `${word}: a ${roles[c.kind]} named "${c.caption}"`);
      ++named;
    }
  }
  assert.ok(named > 40, `${named} controls named`);

  // A second page on the same studio follows the first's changes.
  const second = await openPage(studio);
  const density = (p) => p.getByRole("region", { name: "Distribution", exact: true })
    .getByRole("spinbutton", { name: "Density", exact: true });
  await density(page).fill("200");
  await density(page).press("Enter");
  await second.waitForFunction(() => document.querySelector("#c-Distribution-1041").value === "200.0");
  assert.deepEqual(second.errors, []);
  await second.close();

  // A dragged selected node moves, as one Move step.
  await clickNode(studio, page, "Star");
  await page.waitForSelector("#outline [aria-selected=true]:text('Star')");
  const star = await pointOf(studio, page, "Star");
  await page.mouse.move(star.x, star.y);
  await page.mouse.down();
  for (let i = 1; i <= 8; ++i) await page.mouse.move(star.x, star.y + 5 * i);
  await page.mouse.up();
  await page.waitForSelector("#undo:text('Undo Move')");
  const moved = await api(studio, "GET", "/api/state");
  const position = moved.nodes.find((n) => n.name === "Star").position;
  assert.ok(position[1] < -5, `Star dragged down the screen to ${position}`);
  assert.equal(moved.undo.filter((u) => u === "Move").length, 1);

  // C, then press, drag and release on an empty part of the viewport: a new Tressor.
  const box = await page.locator("#canvas").boundingBox();
  await page.locator("#canvas").focus();
  await page.keyboard.press("c");
  await page.waitForSelector("#create[aria-pressed=true]");
  await page.mouse.move(box.x + 100, box.y + box.height - 80);
  await page.mouse.down();
  for (let i = 1; i <= 6; ++i) await page.mouse.move(box.x + 100 + 10 * i, box.y + box.height - 80);
  await page.mouse.up();
  await outline.getByRole("option", { name: "Tressor02" }).waitFor();
  await page.getByRole("region", { name: "Shapes", exact: true }).waitFor();

  // The perspective view orbits with the mouse; the wheel zooms; Z shows everything again.
  await page.getByRole("button", { name: "Perspective" }).click();
  await page.waitForSelector("[data-view=persp][aria-pressed=true]");
  await page.mouse.move(box.x + box.width - 60, box.y + 60);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width - 160, box.y + 90, { steps: 5 });
  await page.mouse.up();
  await page.mouse.wheel(0, -300);
  await page.waitForTimeout(300);
  await shot(page, "studio-perspective.png");
  await page.locator("#canvas").focus();
  await page.keyboard.press("z");

  // The time slider, from the keyboard: frame 2.
  await page.getByRole("slider", { name: "Time" }).focus();
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  const ticksPerFrame = 4800 / (await api(studio, "GET", "/api/info")).frameRate;
  await until(async () => (await api(studio, "GET", "/api/state")).time === 2 * ticksPerFrame, "frame 2");
  await page.waitForSelector("#frame:text-is('2')");

  // Play moves the time on at the scene's frame rate; Stop stops it.
  await page.getByRole("button", { name: "Play" }).click();
  await page.waitForFunction(() => Number(document.querySelector("#frame").textContent) >= 5);
  await page.getByRole("button", { name: "Stop" }).click();
  assert.ok((await api(studio, "GET", "/api/state")).time > 2 * ticksPerFrame);

  // Exports download the writers' files.
  const [download] = await Promise.all([page.waitForEvent("download"),
    page.getByRole("button", { name: "Export SVG" }).click()]);
  const file = path.join(artifacts, "studio-export.svg");
  await download.saveAs(file);
  assert.match(readFileSync(file, "utf8"), /<svg/);
}
