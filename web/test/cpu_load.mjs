// How busy the page keeps the browser's main thread, per scene of the show with music, in
// headless chromium on this machine (real time, so it takes the length of the show).
//   node web/test/cpu_load.mjs --page build-web/page [--until plasma]
import puppeteer from "puppeteer-core";
import { parseArgs } from "node:util";
import { resolve } from "node:path";
import { serve, launchOptions } from "./page_server.mjs";

const { values: args } = parseArgs({
  options: {
    page: { type: "string" },
    until: { type: "string", default: "ending" },
    chromium: { type: "string", default: process.env.CHROMIUM ?? "/usr/bin/chromium" },
  },
});
if (!args.page) throw new Error("cpu_load: --page is required");

const { server, url } = await serve(resolve(args.page));
const browser = await puppeteer.launch(launchOptions(args.chromium));
try {
  const page = await browser.newPage();
  await page.goto(`${url}?seed=43200`);
  await page.waitForFunction(() => window.zorvanPage?.scene() === "question");
  await page.keyboard.press("y");
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  const busy = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return metrics.find((m) => m.name === "TaskDuration").value;
  };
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
