// What the browser scripts share: the page served by python's http.server on 127.0.0.1, and
// how headless chromium is started.
import { spawn } from "node:child_process";

// Resolves to {server, url} once the server listens on a free port; the server ends with the
// script.
export function serve(directory) {
  const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", directory],
                       { stdio: ["ignore", "pipe", "ignore"] });
  process.on("exit", () => server.kill());  // also when a failing script leaves early
  return new Promise((resolveAddress, reject) => {
    server.stdout.on("data", (data) => {
      const found = /port (\d+)/.exec(String(data));
      if (found) resolveAddress({ server, url: `http://127.0.0.1:${found[1]}/` });
    });
    server.on("exit", () => reject(new Error("http.server did not start")));
  });
}

// The sandbox needs user namespaces that containers and root shells often lack; the page
// plays into a muted output, whose clock runs as a speaker's would.
export function launchOptions(executablePath) {
  return { executablePath, headless: true, args: ["--no-sandbox", "--mute-audio"] };
}
