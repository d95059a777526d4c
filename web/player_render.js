// A render for the player page, on a worker of its own so the song playing goes on meanwhile:
// zorvan-play -o NAME.wav of the module posted, as fast as the machine runs.
//   page -> worker: {name, bytes}
//   worker -> page: {type: "progress", seconds, total}, then {type: "done", wav} or
//                   {type: "refused", error}
"use strict";

importScripts("zorvan-play.js");

const kProgressEveryMs = 100;

onmessage = async ({ data: { name, bytes } }) => {
  let told = 0;
  const m = await ZorvanPlayModule({
    onRenderProgress: (seconds, total) => {
      if (performance.now() - told < kProgressEveryMs) return;
      told = performance.now();
      postMessage({ type: "progress", seconds, total });
    },
  });
  m.FS.mkdir("/modules");
  m.FS.chdir("/modules");
  m.FS.writeFile(name, new Uint8Array(bytes));
  const render = m.ccall("zorvan_render", "number", ["string"], [name]);
  const error = m.UTF8ToString(m._zorvan_render_error(render));
  if (error) {
    postMessage({ type: "refused", error });
  } else {
    const size = m._zorvan_render_size(render);
    const wav = m.HEAPU8.slice(m._zorvan_render_bytes(render), m._zorvan_render_bytes(render) + size).buffer;
    postMessage({ type: "done", wav }, [wav]);
  }
  m._zorvan_render_destroy(render);
};
