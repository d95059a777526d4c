// How busy the page keeps the browser's main thread, per scene of the show with music, in
// headless chromium on this machine (real time, so it takes the length of the show). With
// --module, the player page instead, playing that file (served beside a copy of the page) for
// --seconds.
//   node web/test/cpu_load.mjs --page build-web/page [--until plasma]
//   node web/test/cpu_load.mjs --page build-web/page --module song.s3m [--seconds 20]
import puppeteer from "puppeteer-core";
import { parseArgs } from "node:util";
import { copyFileSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { serve, launchOptions } from "./page_server.mjs";

const { values: args } = parseArgs({
  options: {
    page: { type: "string" },
    until: { type: "string", default: "ending" },
    module: { type: "string" },
    seconds: { type: "string", default: "20" },
    chromium: { type: "string", default: process.env.CHROMIUM ?? "/usr/bin/chromium" },
  },
});
if (!args.page) throw new Error("cpu_load: --page is required");

// The main thread's busy seconds so far.
async function busyTime(page) {
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  return async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return metrics.find((m) => m.name === "TaskDuration").value;
  };
}

// The player page playing --module: the main thread's share over --seconds once it sounds.
async function playerLoad(browser) {
  const folder = mkdtempSync(join(tmpdir(), "zorvan-cpu-load-"));
  for (const name of readdirSync(args.page)) copyFileSync(join(args.page, name), join(folder, name));
  copyFileSync(args.module, join(folder, basename(args.module)));
  const { server, url } = await serve(folder);
  try {
    const page = await browser.newPage();
    await page.goto(`${url}player.html?module=${encodeURIComponent(basename(args.module))}`);
    await page.waitForFunction(() => window.zorvanPlayer?.song() !== null);
    await page.mouse.click(5, 5);  // a click on the page, away from its controls
    await page.waitForFunction(() => zorvanPlayer.audio().nonSilentFrames > 0);
    const busy = await busyTime(page);
    const since = { wall: performance.now() / 1000, busy: await busy() };
    await new Promise((r) => setTimeout(r, Number(args.seconds) * 1000));
    const seconds = performance.now() / 1000 - since.wall;
    const song = await page.evaluate(() => zorvanPlayer.song());
    const share = (100 * ((await busy()) - since.busy)) / seconds;
    console.log(`${basename(args.module)} (${song.channels} channels) ${seconds.toFixed(1)} s  main thread ` +
                `${share.toFixed(1)} %`);
    console.log(`audio: ${JSON.stringify(await page.evaluate(() => zorvanPlayer.audio()))}`);
  } finally {
    server.kill();
    rmSync(folder, { recursive: true, force: true });
  }
}

const { server, url } = await serve(resolve(args.page));
const browser = await puppeteer.launch(launchOptions(args.chromium));
try {
  if (args.module) {
    await playerLoad(browser);
    process.exit(0);
  }
  const page = await browser.newPage();
  await page.goto(`${url}?seed=43200`);
  await page.waitForFunction(() => window.zorvanPage?.scene() === "question");
  await page.keyboard.press("y");
  const busy = await busyTime(page);
  let scene = null;
  let since = { wall: performance.now() / 1000, busy: await busy() };
  const report = async () => {
    const now = { wall: performance.now() / 1000, busy: await busy() };
    const seconds = now.wall - since.wall;
    if (scene && seconds > 0.5) {
      console.log(`${scene.padEnd(10)} ${seconds.toFixed(1).padStart(5)} s  main thread ${(100 * (now.busy - since.busy) / seconds).toFixed(1).padStart(5)} %`);
    }
    since = now;
  };
  for (;;) {
    const status = await page.evaluate(() => ({ scene: zorvanPage.scene(), ended: zorvanPage.ended(), audio: zorvanPage.audio() }));
    if (status.scene !== scene) {
      await report();
      if (scene === args.until || status.ended) {
        console.log(`audio: ${JSON.stringify(status.audio)}`);
        break;
      }
      scene = status.scene;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
} finally {
  await browser.close();
  server.kill();
}
