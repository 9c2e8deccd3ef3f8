// The browser edition's figures, measured from outside as a visitor meets
// them, in the system's headless Chromium loading the page from a local
// static file server; each figure beside a reference made the same way in
// the same run:
//  - page weight: html + js + wasm (the font is inside the wasm) and the
//    still pictures, each file gzip-compressed, both programs;
//  - load of index.html?run=zolty to the first frame that shows zolty's
//    screen, median of several loads each with a cold cache, beside the
//    load of a bare page holding only a canvas from the same server, to
//    its first frame: on the loopback, and through DevTools' network
//    emulation at 100 ms round trip and 10 Mbit/s;
//  - CPU while zolty waits in its line editor for 30 s: the page's main
//    thread and the whole browser, beside a bare page for the same time;
//  - key to canvas: from the key's event to the cells drawn, and whether it
//    came before the next animation frame.
//
//   node bench.cjs --page DIR [--seconds 30] [--loads 9]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {Serve, Launch, KeyEventOf, Press} = require('../../tests/web/browser.cjs');
const {InstallHarness} = require('../../tests/web/harness.cjs');

// The network of the second load figure: 100 ms round trip, 10 Mbit/s each way.
const SlowNetwork = {latency: 100, download: 10e6 / 8, upload: 10e6 / 8};

function Arguments() {
  const options = {seconds: '30', loads: '9'};
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) options[argv[i].replace(/^--/, '')] = argv[i + 1];
  return options;
}

function Median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function PageWeight(folder) {
  const rows = [];
  for (const name of fs.readdirSync(folder).sort()) {
    if (!/\.(html|js|wasm|png|gz)$/.test(name)) continue;
    const bytes = fs.readFileSync(path.join(folder, name));
    rows.push({name, bytes: bytes.length, gzip: zlib.gzipSync(bytes, {level: 9}).length});
  }
  return rows;
}

// The main thread's busy time of a page, in seconds.
async function BusySeconds(session) {
  const {metrics} = await session.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'TaskDuration').value;
}

// CPU seconds of the browser and all its processes (renderer, GPU,
// network), from /proc.
function BrowserCpuSeconds(browserPid) {
  // Per process, so that one that ends meanwhile drops out of both ends.
  const parents = new Map(), seconds = new Map();
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(pid), Number(fields[1]));
      seconds.set(Number(pid), (Number(fields[11]) + Number(fields[12])) / 100);
    } catch (error) {
      // gone meanwhile
    }
  }
  const inTree = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at)) if (at === browserPid) return true;
    return false;
  };
  const tree = new Map();
  for (const [pid, cpu] of seconds) if (inTree(pid)) tree.set(pid, cpu);
  return tree;
}

function CpuSince(before, after) {
  let total = 0;
  for (const [pid, cpu] of after) if (before.has(pid)) total += cpu - before.get(pid);
  return total;
}

// The page's main thread and the whole browser, in % of a core.
async function CpuShare(browser, page, seconds) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const pid = browser.process().pid;
  const before = await BusySeconds(session), browserBefore = BrowserCpuSeconds(pid);
  const started = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const busy = (await BusySeconds(session)) - before;
  const browserBusy = CpuSince(browserBefore, BrowserCpuSeconds(pid));
  const elapsed = (Date.now() - started) / 1000;
  return {page: 100 * busy / elapsed, browser: 100 * browserBusy / elapsed};
}

async function Main() {
  const options = Arguments();
  const seconds = Number(options.seconds), loads = Number(options.loads);
  // The reference: a bare page with one canvas, served beside the real one.
  const bare = fs.mkdtempSync(path.join(os.tmpdir(), 'pc-web-bare-'));
  for (const name of fs.readdirSync(options.page)) {
    fs.copyFileSync(path.join(options.page, name), path.join(bare, name));
  }
  fs.writeFileSync(path.join(bare, 'bare.html'),
                   '<!DOCTYPE html><title>bare</title><canvas width="720" height="400"></canvas>' +
                   '<script>document.querySelector("canvas").getContext("2d").fillRect(0, 0, 720, 400);' +
                   'requestAnimationFrame(() => { window.firstFrameMs = performance.now(); });</script>');
  const server = await Serve(bare);
  const browser = await Launch();
  const report = {};
  try {
    report.weight = PageWeight(options.page);

    // Each load in a fresh context with its cache off: nothing is kept.
    const Load = async (file, network, ready) => {
      const context = await browser.createBrowserContext();
      try {
        const page = await context.newPage();
        await page.setCacheEnabled(false);
        await InstallHarness(page);
        if (network) await page.emulateNetworkConditions(network);
        await page.goto(server.url + file);
        await page.waitForFunction(ready, {timeout: 60000});
        return await page.evaluate(ready);
      } finally {
        await context.close();
      }
    };
    report.loads = [];
    for (const [label, network] of [['loopback', null], ['100 ms, 10 Mbit/s', SlowNetwork]]) {
      const first = [], bareFirst = [];
      for (let i = 0; i < loads; ++i) {
        first.push(await Load('index.html?run=zolty', network, () => pcHarness.firstFrameMs));
        bareFirst.push(await Load('bare.html', network, () => window.firstFrameMs));
      }
      report.loads.push({label, page: Median(first), bare: Median(bareFirst)});
    }

    // zolty's request, its first question: the line editor waits for a key.
    const page = await browser.newPage();
    await InstallHarness(page);
    const session = await page.createCDPSession();
    await page.goto(server.url + 'index.html?run=zolty');
    await page.waitForFunction(() => pcHarness.nowMs() >= 1500, {polling: 5, timeout: 60000});
    await Press(session, KeyEventOf('Enter'));
    await page.waitForFunction(() => pcHarness.nowMs() >= 5000, {timeout: 60000});
    const presentsBefore = await page.evaluate(() => pcHarness.presents);
    report.waitingCpu = await CpuShare(browser, page, seconds);
    report.presentsWhileWaiting = (await page.evaluate(() => pcHarness.presents)) - presentsBefore;
    // Key to canvas: a typed letter's cell, against the next animation frame.
    const delays = [], inFrame = [];
    for (const letter of 'abcdefghij') {
      await page.evaluate(() => {
        window.benchKey = new Promise((resolve) => {
          addEventListener('keydown', (event) => {
            const keyMs = performance.now();
            const presents = pcHarness.presents;
            requestAnimationFrame(() => {
              resolve({drawn: pcHarness.presents > presents, delayMs: pcHarness.lastPresentMs - keyMs});
            });
          }, {once: true, capture: true});
        });
      });
      await Press(session, KeyEventOf(letter));
      const result = await page.evaluate(() => window.benchKey);
      delays.push(result.delayMs);
      inFrame.push(result.drawn);
    }
    report.keyToCanvasMs = Median(delays);
    report.keysDrawnBeforeNextFrame = `${inFrame.filter(Boolean).length}/${inFrame.length}`;
    await page.close();
    const barePage = await browser.newPage();
    await barePage.goto(server.url + 'bare.html');
    report.bareCpu = await CpuShare(browser, barePage, seconds);

  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(bare, {recursive: true, force: true});
  }

  const total = report.weight.reduce((sum, row) => sum + row.gzip, 0);
  console.log('page weight (gzip -9):');
  for (const row of report.weight) console.log(`  ${row.name.padEnd(16)} ${String(row.bytes).padStart(7)} B  ${String(row.gzip).padStart(7)} B`);
  console.log(`  total            ${(total / 1024).toFixed(1)} KiB compressed (goal 300 KB)`);
  console.log(`load to the first frame, median of ${loads} cold loads:`);
  console.log('  network             zolty    bare page  ratio  difference  goal');
  for (const [index, row] of report.loads.entries()) {
    const goal = index === 0 ? '<= 1.5x' : '<= bare + 150 ms';
    console.log(`  ${row.label.padEnd(18)} ${row.page.toFixed(1).padStart(6)} ms ${row.bare.toFixed(1).padStart(7)} ms ${(row.page / row.bare).toFixed(2).padStart(5)}x ${(row.page - row.bare).toFixed(1).padStart(7)} ms  ${goal}`);
  }
  const {waitingCpu: cpu, bareCpu: bareCpu} = report;
  console.log(`while zolty waits ${seconds} s in its line editor (${report.presentsWhileWaiting} frames drawn): page main thread ${cpu.page.toFixed(3)} %, whole browser ${cpu.browser.toFixed(2)} % of a core (bare page: ${bareCpu.page.toFixed(3)} %, ${bareCpu.browser.toFixed(2)} %; goal 0.5 %)`);
  console.log(`key to canvas: ${report.keyToCanvasMs.toFixed(2)} ms median; drawn before the next animation frame: ${report.keysDrawnBeforeNextFrame}`);
}

Main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
