// The player page in headless chromium, served with corpus modules beside it (in a folder of the
// test's own: the page never ships them): ?module= shows the song's title and order count as
// zorvan-play --info reads them and the worklet gets the song after a click; a file set through
// the file input plays and joins the playlist; a text file shows the loader's message and
// changes nothing else; the page's render equals zorvan-play -o x.wav byte for byte.
//   node web/test/player_test.mjs --page build-web/page --zorvan-play BUILD/apps/zorvan-play \
//        --corpus ../shared/corpus
// Prints SKIPPED and ends with 0 when chromium, puppeteer-core or the corpus is missing.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { parseArgs } from "node:util";
import { serve, launchOptions } from "./page_server.mjs";

const { values: args } = parseArgs({
  options: {
    page: { type: "string" },
    "zorvan-play": { type: "string" },
    corpus: { type: "string" },
    chromium: { type: "string", default: process.env.CHROMIUM ?? "/usr/bin/chromium" },
  },
});
for (const name of ["page", "zorvan-play", "corpus"]) {
  if (!args[name]) throw new Error(`player_test: --${name} is required`);
}

function skip(why) {
  console.log(`player_test: SKIPPED: ${why}`);
  process.exit(0);
}

// A 16-channel S3M for the address and the render, a 4-channel MOD for the file input.
const kAddressed = "debian/bb/bb3.s3m";
const kPicked = "debian/jumpnbump-levels/castle2_jump.mod";
for (const module of [kAddressed, kPicked]) {
  if (!existsSync(join(args.corpus, module))) skip(`no ${module} in the corpus at ${args.corpus}`);
}
if (!existsSync(args.chromium)) skip(`no chromium at ${args.chromium} (apt-get install chromium)`);
let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch {
  skip("puppeteer-core is not installed (npm ci in web/test)");
}

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) ++failures;
}

async function waitFor(page, what, predicate, timeoutMs) {
  const start = Date.now();
  for (;;) {
    const state = await page.evaluate(() => ({
      song: zorvanPlayer.song(), status: zorvanPlayer.status(), error: zorvanPlayer.error(),
      audio: zorvanPlayer.audio(), playlist: zorvanPlayer.playlist(), render: zorvanPlayer.render(),
    }));
    if (predicate(state)) return state;
    if (Date.now() - start > timeoutMs) {
      check(false, `${what} (still ${JSON.stringify({ ...state, song: state.song?.title })} after ${timeoutMs} ms)`);
      return state;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

// zorvan-play --info's key: value lines of `file`.
function info(file) {
  const fields = {};
  for (const line of execFileSync(resolve(args["zorvan-play"]), ["--info", file], { encoding: "utf8" }).split("\n")) {
    const at = line.indexOf(": ");
    if (at > 0) fields[line.slice(0, at)] = line.slice(at + 2);
  }
  return fields;
}

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The page's files and the test's modules in one folder.
const folder = mkdtempSync(join(tmpdir(), "zorvan-player-test-"));
for (const name of readdirSync(args.page)) copyFileSync(join(args.page, name), join(folder, name));
for (const module of [kAddressed, kPicked]) copyFileSync(join(args.corpus, module), join(folder, basename(module)));
writeFileSync(join(folder, "notes.txt"), "These are notes, not a module.\n".repeat(40));
const addressed = join(folder, basename(kAddressed));
const expected = info(addressed);
const nativeWav = join(folder, "native.wav");
execFileSync(resolve(args["zorvan-play"]), ["-o", nativeWav, addressed], { stdio: ["ignore", "ignore", "pipe"] });
const nativeHash = sha256(readFileSync(nativeWav));

const { server, url } = await serve(folder);
const browser = await puppeteer.launch(launchOptions(args.chromium));
try {
  const page = await browser.newPage();
  page.on("pageerror", (error) => check(false, `no error on the page (${error})`));
  await page.goto(`${url}player.html?module=${basename(kAddressed)}`);
  await page.waitForFunction(() => window.zorvanPlayer !== undefined);
  let state = await waitFor(page, "the addressed module loads", (s) => s.song !== null, 10000);
  const shown = await page.evaluate(() => ({ title: document.getElementById("title").textContent, orders: document.getElementById("song-length").textContent }));
  check(shown.title === expected.title && shown.orders === expected.song_length,
        `the page shows the title and order count of --info (${JSON.stringify(shown)}, ` +
        `--info: ${JSON.stringify([expected.title, expected.song_length])})`);

  await page.mouse.click(5, 5);  // a click on the page, away from its controls
  state = await waitFor(page, "the worklet gets the song after a click", (s) => s.audio.nonSilentFrames > 44100, 15000);
  check(state.audio.nonSilentFrames > 44100 && state.status.order >= 0,
        `the worklet gets non-silent frames (${JSON.stringify(state.audio)})`);

  const input = await page.$("#file");
  await input.uploadFile(join(folder, basename(kPicked)));
  state = await waitFor(page, "the picked file plays", (s) => s.song?.file === basename(kPicked), 10000);
  const heardBefore = state.audio.nonSilentFrames;
  state = await waitFor(page, "the picked file sounds", (s) => s.audio.nonSilentFrames > heardBefore + 44100, 15000);
  check(state.song.file === basename(kPicked) && state.playlist.length === 2,
        `a file set through the file input plays and joins the playlist (${JSON.stringify(state.playlist)})`);

  await input.uploadFile(join(folder, "notes.txt"));
  state = await waitFor(page, "the text file is refused", (s) => s.error !== "", 10000);
  check(state.error === "zorvan-play: notes.txt: unknown module format", `the loader's message is shown (${state.error})`);
  check(state.song.file === basename(kPicked) && state.playlist.length === 2,
        "the refused file changes nothing else: the song plays on, the playlist stays");

  await page.evaluate(() => zorvanPlayer.song() && document.querySelector("#playlist li").click());
  await waitFor(page, "the first entry plays again", (s) => s.song?.file === basename(kAddressed), 10000);
  await page.click("#render");
  state = await waitFor(page, "the render ends", (s) => s.render !== null || s.error !== "", 60000);
  const rendered = await page.evaluate(async () => {
    const bytes = await (await fetch(zorvanPlayer.render().url)).arrayBuffer();
    const digest = await crypto.subtle.digest("SHA-256", bytes);
    return { name: zorvanPlayer.render().name, hash: [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("") };
  });
  check(rendered.hash === nativeHash && rendered.name === "bb3.wav",
        `the page's render equals zorvan-play -o x.wav byte for byte (${rendered.name} ${rendered.hash}, native ${nativeHash})`);
  await page.close();
} finally {
  await browser.close();
  server.kill();
  rmSync(folder, { recursive: true, force: true });
}
console.log(failures === 0 ? "player_test: all passed" : `player_test: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
