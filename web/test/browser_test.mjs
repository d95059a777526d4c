// The web page in headless chromium: the screens equal the native renderer's frames at the same
// virtual times, n leads to the welcome screen and Escape to the ending, and the audio worklet
// gets silence before the question is answered and the music after y.
//   node web/test/browser_test.mjs --page build-web/page --zorvan BUILD/apps/zorvan \
//        --blob build-web/run/64_blob.raw
// Prints SKIPPED and ends with 0 when chromium or puppeteer-core is missing.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, copyFileSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { serve, launchOptions } from "./page_server.mjs";

const { values: args } = parseArgs({
  options: {
    page: { type: "string" },
    zorvan: { type: "string" },
    blob: { type: "string" },
    chromium: { type: "string", default: process.env.CHROMIUM ?? "/usr/bin/chromium" },
  },
});
for (const name of ["page", "zorvan", "blob"]) {
  if (!args[name]) throw new Error(`browser_test: --${name} is required`);
}

function skip(why) {
  console.log(`browser_test: SKIPPED: ${why}`);
  process.exit(0);
}

if (!existsSync(args.chromium)) skip(`no chromium at ${args.chromium} (apt-get install chromium)`);
let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch {
  skip("puppeteer-core is not installed (npm ci in web/test)");
}

const kSeed = 43200;  // the native headless run's BIOS clock
const kSecond = 1e9;
let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) ++failures;
}

// The native run: frames every half second of virtual time, from 0 until the program ends.
// Keys fall between frames so that neither run has to order a key and a frame at one instant.
// `key` is the browser's name for it, `script` the native --keys name.
const kKeys = [{ key: "n", script: "n", atS: 1.25 }, { key: "Escape", script: "esc", atS: 7.25 }];
const kKeyHoldS = 0.1;
const kFrameEveryS = 0.5;
function nativeFrames() {
  const folder = mkdtempSync(join(tmpdir(), "zorvan-browser-test-"));
  copyFileSync(args.blob, join(folder, "64_blob.raw"));
  const script = kKeys.map((k) => `${k.script}@${k.atS}`).join(",");
  execFileSync(resolve(args.zorvan), ["--headless", "--quiet", "--seed", String(kSeed), "--keys", script,
                                      "--frames", join(folder, "frames"), "--frame-every", String(kFrameEveryS)],
               { cwd: folder, stdio: ["ignore", "inherit", "inherit"] });
  const frames = readdirSync(join(folder, "frames")).sort().map((name, index) => ({
    timeS: index * kFrameEveryS,
    png: readFileSync(join(folder, "frames", name)),
  }));
  rmSync(folder, { recursive: true, force: true });
  return frames;
}

// Differing pixels between the canvas and a PNG, both decoded in the page without colour
// management; -1 when the sizes differ.
async function compareCanvas(page, png) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                          { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const canvas = document.getElementById("screen");
    if (canvas.width !== image.width || canvas.height !== image.height) return -1;
    const scratch = new OffscreenCanvas(image.width, image.height).getContext("2d");
    scratch.drawImage(image, 0, 0);
    const expected = scratch.getImageData(0, 0, image.width, image.height).data;
    const actual = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let differing = 0;
    for (let i = 0; i < expected.length; i += 4) {
      if (expected[i] !== actual[i] || expected[i + 1] !== actual[i + 1] || expected[i + 2] !== actual[i + 2]) ++differing;
    }
    return differing;
  }, png.toString("base64"));
}

const runUntil = (page, ns) => page.evaluate((t) => window.zorvanPage.runUntil(t), ns);
const readStatus = (page) => page.evaluate(() => ({
  scene: zorvanPage.scene(), ended: zorvanPage.ended(), exitCode: zorvanPage.exitCode(), audio: zorvanPage.audio(),
}));

async function waitFor(page, what, predicate, timeoutMs) {
  const start = Date.now();
  for (;;) {
    const status = await readStatus(page);
    if (predicate(status)) return status;
    if (Date.now() - start > timeoutMs) {
      check(false, `${what} (still ${JSON.stringify(status)} after ${timeoutMs} ms)`);
      return status;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The n path on a clock that stands between the test's steps: every native frame, pixel for pixel.
async function noMusicPath(browser, url, frames) {
  const page = await browser.newPage();
  await page.goto(`${url}?seed=${kSeed}&clock=manual`);
  await page.waitForFunction(() => window.zorvanPage !== undefined);
  const keys = [...kKeys];
  const scenesMatched = new Set();
  let mismatches = [];
  const pressKeysBefore = async (timeS) => {
    while (keys.length > 0 && keys[0].atS < timeS) {
      const key = keys.shift();
      await runUntil(page, key.atS * kSecond);
      await page.keyboard.down(key.key);
      await runUntil(page, (key.atS + kKeyHoldS) * kSecond);
      await page.keyboard.up(key.key);
    }
  };
  for (const frame of frames) {
    await pressKeysBefore(frame.timeS);
    await runUntil(page, frame.timeS * kSecond);
    const differing = await compareCanvas(page, frame.png);
    if (differing !== 0) mismatches.push(`${frame.timeS} s: ${differing}`);
    else scenesMatched.add((await readStatus(page)).scene);
  }
  check(mismatches.length === 0,
        `${frames.length} frames equal the native renderer's${mismatches.length ? " (differing pixels at " + mismatches.join(", ") + ")" : ""}`);
  check(scenesMatched.has("question"), "the question is on the canvas");
  check(scenesMatched.has("welcome"), "n leads to the welcome screen");
  await pressKeysBefore(Infinity);
  await runUntil(page, (frames.at(-1).timeS + 5) * kSecond);
  const end = await readStatus(page);
  check(end.scene === "ending" && end.ended && end.exitCode === 0,
        `Escape leads to the ending and the program ends with 0 (${JSON.stringify(end)})`);
  await page.close();
}

// The y path in real time: the worklet plays silence while the question waits, then the music.
async function musicPath(browser, url) {
  const page = await browser.newPage();
  await page.goto(`${url}?seed=${kSeed}`);
  await page.waitForFunction(() => window.zorvanPage?.scene() === "question");
  await page.click("#stage");
  const silent = await waitFor(page, "the worklet gets frames once a click started the sound",
                               (s) => s.audio.receivedFrames > 44100 / 10, 10000);
  check(silent.audio.nonSilentFrames === 0, `the question is silent (${JSON.stringify(silent.audio)})`);
  await page.keyboard.press("y");
  const music = await waitFor(page, "non-silent frames after y", (s) => s.audio.nonSilentFrames > 44100, 20000);
  check(music.audio.nonSilentFrames > 44100, `the worklet gets the music after y (${JSON.stringify(music)})`);
  await page.close();
}

const frames = nativeFrames();
const { server, url } = await serve(resolve(args.page));
const browser = await puppeteer.launch(launchOptions(args.chromium));
try {
  await noMusicPath(browser, url, frames);
  await musicPath(browser, url);
} finally {
  await browser.close();
  server.kill();
}
console.log(failures === 0 ? "browser_test: all passed" : `browser_test: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
