// Not a test: the page's costs in Debian's headless Chromium, for the README.
//   node measure.mjs PAGE_DIR [SECONDS [TEXT]]
// Prints the time from navigation to the first picture (the page's own
// mark), the CPU time all the browser's processes use per second of wall
// time while the machine runs at the prompt in real time (from /proc, so
// the compositor and the audio-less timer count too), and the .wasm size.
// With TEXT, it is typed first (through ?type=), e.g. a program that keeps
// the screen busy: '10 PRINT I;:I=I+1:GOTO 10\rRUN\r'. With KORVEX_MEASURE_SOUND=1
// in the environment, the screen is clicked first, which starts the sound;
// with KORVEX_MEASURE_TAPE_MB=N a tape of N MB is opened first (and the
// page reloaded, so that it resumes with it from its storage). It also
// prints how regular a 20 ms timer of the page's own stays meanwhile (the
// longest gap between its beats), which a page that stops for a while
// (a save, a collection) stretches.
import { execFileSync } from 'node:child_process';
import { closeSync, ftruncateSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync, statSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { chromiumFlags, servePage } from './serve.mjs';

const pageDir = resolve(process.argv[2] || 'build-web/web');
const seconds = Number(process.argv[3] || 20);
const chromium = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const typed = process.argv[4] === undefined ? null : process.argv[4].replace(/\\r/g, '\r');
const served = await servePage(pageDir);
const url = served.url + (typed === null ? '' : '?type=' + encodeURIComponent(typed));

// Clock ticks of CPU (user + system) of a process and all its descendants.
function treeTicks(root) {
  const children = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch {}
  }
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    total += ticks.get(pid) || 0;
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

const profile = mkdtempSync(join(tmpdir(), 'korvex-measure-'));
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true,
  args: chromiumFlags(profile),
});
try {
  const page = await browser.newPage();
  await page.goto(url);
  const tapeMegabytes = Number(process.env.KORVEX_MEASURE_TAPE_MB || 0);
  if (tapeMegabytes > 0) {
    // A tape of header blocks, the rest zeros.
    const tape = join(profile, 'large.k7');
    const fd = openSync(tape, 'w');
    writeSync(fd, Buffer.alloc(4096, 0xD3));
    ftruncateSync(fd, tapeMegabytes << 20);
    closeSync(fd);
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 20000 });
    await (await page.$('#file-input')).uploadFile(tape);
    await page.waitForFunction(() => document.body.dataset.files === '1', { timeout: 120000 });
    await page.reload();
    await page.waitForFunction(() => /large\.k7/i.test(document.getElementById('status').textContent),
      { timeout: 120000 });
  }
  await page.waitForFunction(() => document.body.dataset.firstPicture, { timeout: 20000 });
  const firstPicture = await page.evaluate(() => Number(document.body.dataset.firstPicture));
  if (process.env.KORVEX_MEASURE_SOUND === '1') await page.click('#screen');
  await new Promise((r) => setTimeout(r, 3000));  // past the boot
  const pid = browser.process().pid;
  const hz = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
  await page.evaluate(() => {
    window.probe = { last: performance.now(), longest: 0, beats: 0 };
    setInterval(() => {
      const now = performance.now();
      window.probe.longest = Math.max(window.probe.longest, now - window.probe.last);
      window.probe.last = now;
      window.probe.beats += 1;
    }, 20);
  });
  const before = treeTicks(pid);
  const start = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const cpu = (treeTicks(pid) - before) / hz / ((Date.now() - start) / 1000);
  const speed = await page.$eval('#speed', (e) => e.textContent);
  const probe = await page.evaluate(() => window.probe);
  console.log(`first picture: ${firstPicture} ms after navigation`);
  console.log(`CPU ${typed === null ? 'at the prompt' : 'running the text'}: ${(cpu * 100).toFixed(1)} % of one core ` +
    `over ${seconds} s (speed shown: ${speed})`);
  console.log(`a 20 ms timer beside it: ${probe.beats} beats, the longest gap ${probe.longest.toFixed(1)} ms` +
    (tapeMegabytes > 0 ? ` (with a ${tapeMegabytes} MB tape)` : ''));
  console.log(`korvex.wasm: ${statSync(join(pageDir, 'korvex.wasm')).size} bytes`);
} finally {
  await browser.close();
  served.close();
  rmSync(profile, { recursive: true, force: true });
}
