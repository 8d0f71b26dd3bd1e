// The page in Debian's headless Chromium: served from a throwaway port on
// 127.0.0.1, checked once through --dump-dom with virtual time (boot, text
// from the address) and once driven by puppeteer-core (file input, keys).
//   node browser_test.mjs PAGE_DIR
import { execFile, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { chromiumFlags, servePage } from './serve.mjs';

const pageDir = resolve(process.argv[2] || 'build-web/web');
const dataDir = new URL('data/', import.meta.url).pathname;
const chromium = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

const served = await servePage(pageDir);
const base = served.url;

const profiles = [];
function profile() {
  const dir = mkdtempSync(join(tmpdir(), 'korvex-chromium-'));
  profiles.push(dir);
  return dir;
}
const flags = () => chromiumFlags(profile());

let failures = 0;
function check(name, ok, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}`);
  if (!ok) {
    failures += 1;
    console.log(detail);
  }
}

// The #screen-text element of a page dumped after some virtual seconds (the
// browser runs beside this process, whose server must keep answering).
async function dumpedScreenText(url, budget) {
  const dom = await new Promise((done) => {
    execFile(chromium, [...flags(), '--headless=new', `--virtual-time-budget=${budget}`, '--dump-dom', url],
      { encoding: 'utf8', timeout: 120000, maxBuffer: 1 << 24 }, (error, stdout) => done(stdout || ''));
  });
  const match = /<pre id="screen-text"[^>]*>([\s\S]*?)<\/pre>/.exec(dom);
  return match ? match[1].replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&') : '';
}
const lines = (text) => text.split('\n').map((l) => l.trimEnd());

try {
  const boot = await dumpedScreenText(base, 5000);
  check('boot: the banner and Ok in #screen-text',
    /Korvex BASIC/.test(boot) && lines(boot).includes('Ok'), boot);

  const typed = await dumpedScreenText(`${base}?type=PRINT%206*7%0D`, 5000);
  const typedLines = lines(typed);
  const at = typedLines.indexOf('PRINT 6*7');
  check('?type=: the line is typed and gives 42', at >= 0 && typedLines[at + 1] === ' 42', typed);

  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: flags() });
  try {
    const page = await browser.newPage();
    await page.goto(base);
    const screenText = () => page.$eval('#screen-text', (e) => e.textContent);
    const waitForLine = async (wanted, ms) => {
      const until = Date.now() + ms;
      while (Date.now() < until) {
        if (lines(await screenText()).includes(wanted)) return true;
        await new Promise((r) => setTimeout(r, 100));
      }
      return false;
    };
    check('puppeteer: the machine boots', await waitForLine('Ok', 20000), await screenText());

    // The full-screen button (a click is the user gesture the browser asks
    // for) puts the screen's box in full screen, the canvas scaled up by a
    // whole multiple that fits the screen.
    const canvasBox = () => page.$eval('#screen', (e) => {
      const r = e.getBoundingClientRect();
      return { width: r.width, height: r.height, innerWidth, innerHeight };
    });
    const windowed = await canvasBox();
    await page.click('#fullscreen-button');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 }).catch(() => {});
    await page.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width !== w,
      { timeout: 2000 }, windowed.width).catch(() => {});
    const full = await page.evaluate(() => {
      const e = document.fullscreenElement;
      return e ? { id: e.id, holdsCanvas: e.contains(document.getElementById('screen')) } : null;
    });
    const fullBox = await canvasBox();
    const scale = fullBox.width / 336;
    check('the full-screen button makes the screen box holding the canvas the full-screen element',
      full !== null && full.id === 'screen-box' && full.holdsCanvas, JSON.stringify(full));
    check('in full screen the canvas is the largest whole multiple that fits',
      Number.isInteger(scale) && fullBox.height === 270 * scale && fullBox.width <= fullBox.innerWidth &&
      fullBox.height <= fullBox.innerHeight &&
      (336 * (scale + 1) > fullBox.innerWidth || 270 * (scale + 1) > fullBox.innerHeight) &&
      fullBox.width >= windowed.width, JSON.stringify({ windowed, fullBox }));
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 }).catch(() => {});

    // Keys by position: these PC keys sit where the VG5000's P, R, I, N, T,
    // 7, +, 6 and RET are (the VG5000 keyboard is AZERTY, but these letters
    // do not move).
    await page.focus('#screen');
    for (const code of ['KeyP', 'KeyR', 'KeyI', 'KeyN', 'KeyT', 'Space', 'Digit7', 'Equal', 'Digit6', 'Enter'])
      await page.keyboard.press(code, { delay: 80 });
    check('keys by position reach the machine', await waitForLine(' 13', 10000), await screenText());

    // Keys by character: the host's characters whatever the layout. Lower
    // case gives the VG5000's capitals; '*' is Shift+8 on this (US) layout
    // but its own key alone on the VG5000, and '*' on the keypad is a
    // character too (the keypad keys the key map leaves free type).
    await page.click('#key-mode-button');
    await page.focus('#screen');
    await page.keyboard.type('print 5', { delay: 40 });
    await page.keyboard.down('Shift');
    await page.keyboard.press('Digit8', { delay: 40 });
    await page.keyboard.up('Shift');
    await page.keyboard.type('5', { delay: 40 });
    await page.keyboard.press('NumpadMultiply', { delay: 40 });
    await page.keyboard.type('2', { delay: 40 });
    await page.keyboard.press('Enter', { delay: 40 });
    check('keys by character reach the machine', await waitForLine(' 50', 10000), await screenText());

    // A tape through the file input, then a text file that loads and runs it.
    const input = await page.$('#file-input');
    await input.uploadFile(join(dataDir, 'program.k7'));
    await page.waitForFunction(() => /PROGRAM\.K7|program\.k7/i.test(document.getElementById('status').textContent),
      { timeout: 10000 }).catch(() => {});
    await input.uploadFile(join(dataDir, 'load.txt'));
    check('a tape opened through the file input loads and runs',
      await waitForLine('FROM TAPE 42', 20000), await screenText());

    // An SD image turns the VY5040 interface on and starts again with its DOS.
    await input.uploadFile(join(dataDir, 'disk.sd'));
    await input.uploadFile(join(dataDir, 'dir.txt'));
    check('an SD image through the file input is the DOS\'s disk',
      await waitForLine('0 files, 7 sectors free', 20000), await screenText());

    // The page keeps a snapshot in the browser's storage every few seconds;
    // a reload resumes from it, program and all.
    await page.focus('#screen');
    await page.keyboard.type('new', { delay: 40 });
    await page.keyboard.press('Enter', { delay: 40 });
    await page.keyboard.type('10 print 99', { delay: 40 });
    await page.keyboard.press('Enter', { delay: 40 });
    await new Promise((r) => setTimeout(r, 6500));
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === '1');
    await page.focus('#screen');
    await page.keyboard.type('run', { delay: 40 });
    await page.keyboard.press('Enter', { delay: 40 });
    check('a reload resumes from the stored snapshot', await waitForLine(' 99', 10000), await screenText());

    // The snapshot holds the exact state, so a reload goes on with the
    // machine as it was, typing included: the text runs a loop and has a
    // line waiting to be typed at its end; pausing inside the loop stores
    // the snapshot. A restore through a cold start would lose the line.
    await (await page.$('#file-input')).uploadFile(join(dataDir, 'loop.txt'));
    await waitForLine('RUN', 10000);
    await page.click('#pause-button');
    const pausedText = lines(await screenText());
    check('the loop is paused before its end', pausedText.includes('RUN') && !pausedText.includes('LOOP DONE'),
      pausedText.join('\n'));
    const blockAt = await page.evaluate(() => new Promise((done) => {
      const request = indexedDB.open('korvex', 1);
      request.onerror = () => done(-2);
      request.onsuccess = () => {
        const get = request.result.transaction('state').objectStore('state').get('snapshot');
        get.onerror = () => done(-2);
        get.onsuccess = () => {
          const bytes = get.result || new Uint8Array(0);
          done(new TextDecoder('latin1').decode(bytes).indexOf('KVXSTATE'));
        };
      };
    }));
    // After the fixed part (66,349 bytes) and the tape.
    check('the stored snapshot holds the exact-state block', blockAt >= 66349, `block at ${blockAt}`);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.ready === '1');
    const resumedOk = await waitForLine(' 42', 20000);
    const resumed = lines(await screenText());
    check('after a reload the loop ends and the waiting line is typed',
      resumedOk && resumed.indexOf('LOOP DONE') >= 0 && resumed.indexOf('LOOP DONE') < resumed.indexOf(' 42'),
      resumed.join('\n'));

    // Gamepads through the Gamepad API, here pads of our own that the page
    // finds in navigator.getGamepads() once told they are connected: each
    // case sets the pads, then BASIC prints what the machine reads of both
    // joysticks (STICK: 1 up, 2 right, 4 down, 8 left; STRIG: -1 fire).
    const pads = await browser.newPage();
    await pads.evaluateOnNewDocument(() => {
      window.testPads = [null, null];
      navigator.getGamepads = () => window.testPads;
    });
    await pads.goto(`${base}?type=CLS%0D`);  // a link with text: a fresh machine
    await pads.waitForFunction(() => document.body.dataset.ready === '1');
    await pads.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    const padText = () => pads.$eval('#screen-text', (e) => e.textContent);
    const textDir = profile();
    const padCases = [
      { name: 'centred, nothing pressed', first: { axes: [0, 0] }, stick: [0, 0], strig: [0, 0] },
      { name: 'stick right', first: { axes: [1, 0] }, stick: [2, 0], strig: [0, 0] },
      { name: 'stick up and left, first button', first: { axes: [-1, -1], buttons: [0] }, stick: [9, 0], strig: [-1, 0] },
      { name: 'pad down, second button', first: { axes: [0, 0], buttons: [13, 1] }, stick: [4, 0], strig: [-1, 0] },
      { name: 'a small tilt is centred', first: { axes: [0.1, -0.1] }, stick: [0, 0], strig: [0, 0] },
      { name: 'the second pad is joystick 1', first: { axes: [0, 0] }, second: { axes: [0, 1], buttons: [15, 0] },
        stick: [0, 6], strig: [0, -1] },
    ];
    const basicNumber = (n) => (n < 0 ? '' : ' ') + n + ' ';
    for (const [n, c] of padCases.entries()) {
      await pads.evaluate((first, second) => {
        const pad = (p) => p && {
          connected: true, axes: p.axes,
          buttons: Array.from({ length: 16 }, (_, b) => ({ pressed: (p.buttons || []).includes(b) })),
        };
        window.testPads = [pad(first), pad(second)];
      }, c.first, c.second || null);
      await new Promise((r) => setTimeout(r, 100));  // a few beats: the page polls the pads
      const file = join(textDir, `pad${n}.txt`);
      writeFileSync(file, `PRINT "PAD${n}";STICK(0);STICK(1);STRIG(0);STRIG(1)\r`);
      await (await pads.$('#file-input')).uploadFile(file);
      const wanted = (`PAD${n}` + c.stick.map(basicNumber).join('') + c.strig.map(basicNumber).join('')).trimEnd();
      const until = Date.now() + 10000;
      while (Date.now() < until && !lines(await padText()).includes(wanted)) await new Promise((r) => setTimeout(r, 100));
      check(`gamepad: ${c.name}`, lines(await padText()).includes(wanted), `wanted '${wanted}' in\n${await padText()}`);
    }

    // Sound through Web Audio, from the first click: the silent prompt queues
    // nothing and, after a few quiet seconds, the audio context is suspended
    // (the timer paces the machine meanwhile); BEEP queues sound again and
    // wakes the context up.
    const sound = await browser.newPage();
    await sound.evaluateOnNewDocument(() => {
      window.soundLog = { contexts: [], started: 0, peak: 0 };
      const Context = window.AudioContext;
      window.AudioContext = function () {
        const context = new Context();
        window.soundLog.contexts.push(context);
        return context;
      };
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...when) {
        window.soundLog.started += 1;
        for (const v of this.buffer.getChannelData(0)) window.soundLog.peak = Math.max(window.soundLog.peak, Math.abs(v));
        return start.apply(this, when);
      };
    });
    await sound.goto(`${base}?type=CLS%0D`);
    await sound.waitForFunction(() => document.body.dataset.ready === '1');
    await new Promise((r) => setTimeout(r, 1500));  // past the boot's typing
    await sound.click('#screen');
    const audioState = () => sound.evaluate(() => {
      const log = window.soundLog;
      return { contexts: log.contexts.length, state: log.contexts.length ? log.contexts[0].state : 'none',
        started: log.started, peak: log.peak };
    });
    await sound.waitForFunction(() => window.soundLog.contexts.length === 1 &&
      window.soundLog.contexts[0].state === 'suspended' && window.soundLog.contexts[0].currentTime > 2,
      { timeout: 15000 }).catch(() => {});
    const quiet = await audioState();
    check('sound: the quiet prompt queues nothing and the context is suspended after a few seconds',
      quiet.contexts === 1 && quiet.state === 'suspended' && quiet.started === 0, JSON.stringify(quiet));
    const beep = join(textDir, 'beep.txt');
    writeFileSync(beep, 'BEEP\r');
    await (await sound.$('#file-input')).uploadFile(beep);
    await sound.waitForFunction(() => window.soundLog.started > 0 && window.soundLog.contexts[0].state === 'running',
      { timeout: 5000 }).catch(() => {});
    const clicked = await audioState();
    check('sound: BEEP is queued and wakes the context', clicked.state === 'running' &&
      clicked.started > 0 && clicked.peak > 0.05, JSON.stringify(clicked));
  } finally {
    await browser.close();
  }
} finally {
  served.close();
  for (const dir of profiles) rmSync(dir, { recursive: true, force: true });
}
if (failures) {
  console.log(`${failures} browser check(s) failed`);
  process.exit(1);
}
console.log('All browser checks passed.');
