// The key scripts of the recordings (docs/record.md), read for the page:
// each step at its moment of the program's clock, in milliseconds.
'use strict';

function Words(line) {
  const words = [];
  const pattern = /"((?:[^"\\]|\\.)*)"|(\S+)/g;
  for (let match; (match = pattern.exec(line));) {
    if (match[2] !== undefined && match[2].startsWith('#')) break;
    words.push(match[1] !== undefined ? match[1].replace(/\\(.)/g, '$1') : match[2]);
  }
  return words;
}

// {program, steps: [{kind: key|type|break|shot, atMs, name|text}], endMs}
function ParseKeyScript(text) {
  const script = {program: null, steps: [], endMs: null};
  let clockMs = 0, paceMs = 0;
  const lines = text.split('\n');
  const act = (words) => {
    const [command, argument] = words;
    if (command === 'key') {
      script.steps.push({kind: 'key', atMs: clockMs, name: argument});
    } else if (command === 'type') {
      const characters = paceMs ? [...argument] : [argument];
      for (const part of characters) {
        script.steps.push({kind: 'type', atMs: clockMs, text: part});
        clockMs += paceMs;
      }
    } else if (command === 'break') {
      script.steps.push({kind: 'break', atMs: clockMs});
    } else if (command === 'shot') {
      script.steps.push({kind: 'shot', atMs: clockMs, name: argument});
    } else if (command === 'end') {
      script.endMs = clockMs;
    } else {
      throw new Error('not a key script command: ' + command);
    }
  };
  for (const line of lines) {
    const words = Words(line);
    if (!words.length) continue;
    const [command, argument] = words;
    if (command === 'program') script.program = argument;
    else if (['title', 'cast', 'idle'].includes(command)) continue;
    else if (command === 'pace') paceMs = parseFloat(argument) * 1000;
    else if (command === 'wait') clockMs += parseFloat(argument) * 1000;
    else if (command === 'at') {
      clockMs = parseFloat(argument) * 1000;
      act(words.slice(2));
    } else act(words);
  }
  if (script.endMs === null) script.endMs = clockMs + 1000;
  return script;
}

module.exports = {ParseKeyScript};
