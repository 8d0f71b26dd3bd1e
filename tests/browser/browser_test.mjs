// The page in Debian's headless Chromium: served from a throwaway port on
// 127.0.0.1, checked once through --dump-dom with virtual time (boot, text
// from the address) and once driven by puppeteer-core (file input, keys).
//   node browser_test.mjs PAGE_DIR
import { execFile, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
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
