// The system's Chromium, headless, driven over the DevTools protocol, and
// the page served as any static file host would serve it.
'use strict';

const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const ChromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

// Serves the folder with `python3 -m http.server` on a free port; resolves
// to {url, stop}.
function Serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                     '--directory', folder], {stdio: ['ignore', 'pipe', 'pipe']});
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const port = /port (\d+)/.exec(said);
      if (port) resolve({url: `http://127.0.0.1:${port[1]}/`, stop: () => server.kill()});
    });
    server.stderr.resume();
    server.on('exit', (code) => reject(new Error(`the file server ended (${code}): ${said}`)));
  });
}

// Chromium with a fresh profile and nothing running in the background.
async function Launch({headless = true} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pc-web-profile-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--autoplay-policy=no-user-gesture-required', '--force-color-profile=srgb',
                '--disable-dev-shm-usage'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: ChromiumPath, headless,
                                          userDataDir: profile, args,
                                          defaultViewport: {width: 1000, height: 700}});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// The PC key names of the key scripts as the browser reports such keys:
// DOM key, code and Windows key code.
const NamedKeys = {
  enter: ['Enter', 'Enter', 13, '\r'], esc: ['Escape', 'Escape', 27], tab: ['Tab', 'Tab', 9],
  backspace: ['Backspace', 'Backspace', 8], space: [' ', 'Space', 32, ' '],
  up: ['ArrowUp', 'ArrowUp', 38], down: ['ArrowDown', 'ArrowDown', 40],
  left: ['ArrowLeft', 'ArrowLeft', 37], right: ['ArrowRight', 'ArrowRight', 39],
  home: ['Home', 'Home', 36], end: ['End', 'End', 35], pageup: ['PageUp', 'PageUp', 33],
  pagedown: ['PageDown', 'PageDown', 34], insert: ['Insert', 'Insert', 45],
  delete: ['Delete', 'Delete', 46], pause: ['Pause', 'Pause', 19],
};
for (let n = 1; n <= 12; ++n) NamedKeys['f' + n] = ['F' + n, 'F' + n, 111 + n];
const ShiftedDigits = ')!@#$%^&*(';
const CdpAlt = 1, CdpCtrl = 2, CdpShift = 8;

// The key event of a key name such as "Enter", "Ctrl+C" or "Shift+Tab".
function KeyEventOf(name) {
  const parts = name.split('+');
  const base = parts.pop().toLowerCase();
  const held = new Set(parts.map((part) => part.toLowerCase()));
  const shift = held.has('shift'), ctrl = held.has('ctrl'), alt = held.has('alt');
  const modifiers = (shift ? CdpShift : 0) | (ctrl ? CdpCtrl : 0) | (alt ? CdpAlt : 0);
  let key, code, keyCode, text;
  if (NamedKeys[base]) {
    [key, code, keyCode, text] = NamedKeys[base];
  } else if (/^[a-z]$/.test(base)) {
    key = shift ? base.toUpperCase() : base;
    code = 'Key' + base.toUpperCase();
    keyCode = base.toUpperCase().charCodeAt(0);
    text = key;
  } else if (/^[0-9]$/.test(base)) {
    key = shift ? ShiftedDigits[+base] : base;
    code = 'Digit' + base;
    keyCode = base.charCodeAt(0);
    text = key;
  } else {
    throw new Error('no such key: ' + name);
  }
  if (ctrl || alt) text = undefined;
  return {key, code, keyCode, text, modifiers};
}

// Presses one key: down and up, with the modifiers held but not pressed
// themselves (as the scripted back end's keys are).
async function Press(session, event) {
  const common = {key: event.key, code: event.code, windowsVirtualKeyCode: event.keyCode,
                  modifiers: event.modifiers || 0};
  await session.send('Input.dispatchKeyEvent', Object.assign({
    type: event.text ? 'keyDown' : 'rawKeyDown', text: event.text, unmodifiedText: event.text,
  }, common));
  await session.send('Input.dispatchKeyEvent', Object.assign({type: 'keyUp'}, common));
}

// Types one character as the key that gives it.
async function TypeCharacter(session, character) {
  await Press(session, {key: character, code: '', keyCode: 0, text: character});
}

module.exports = {Serve, Launch, KeyEventOf, Press, TypeCharacter};
