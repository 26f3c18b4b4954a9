// The stepping modules' steps under Node.js, as the page takes them: each
// program's site script (its module, statements and variables) run through
// web/step_reader.js on lists that take every branch of its operation.
//
// node steps_test.js SITE_DIR
'use strict';
const assert = require('assert');
const path = require('path');

const site = path.resolve(process.argv[2]);
global.self = global;
const reader = require(path.join(__dirname, '../../web/step_reader.js'));

// One module a program, started once: each run builds its list anew.
const started = {};
async function start(name) {
  if (!started[name]) {
    require(path.join(site, name + '.steps.js'));
    const table = self.morvuSteps[name];
    const factory = new Function('require', '__dirname', '__filename', table.glue + '\nreturn ' + name + '_steps;')(
      require, site, path.join(site, name + '_steps.js'));
    const host = {kind: () => 0, write: (fd, bytes) => bytes.length, read: () => new Uint8Array(0),
                  open: () => { throw {code: 'ENOENT'}; }, close: () => 0};
    const module = await factory({wasmBinary: Buffer.from(table.wasm, 'base64'), morvuHost: host});
    started[name] = {table, host, module};
  }
  return started[name];
}

async function stepsOf(name, values) {
  const {table, host, module} = await start(name);
  module._morvu_steps_start();
  module.ccall('morvu_own_build', 'number', ['array', 'number'],
               [new Uint8Array(Int32Array.from(values).buffer), values.length]);
  const run = reader.morvuStepsOf(module, host, table, values.length, 20000);
  return {table: table, header: module._morvu_own_header() === 1, ...run};
}

// A pointer as the test reads it: the value of the node it holds, 'nil',
// 'header', or 'released V'.
function held(step, header, address) {
  if (address === 0) return 'nil';
  if (header && address === step.head) return 'header';
  const node = step.nodes[address];
  return node.released ? 'released ' + node.value : String(node.value);
}

// What changed from one step to the next, read from the recorded memory:
// "name=node" for a variable (of the innermost common frame up), "A.Next=B"
// and "A.Value=v" for a node's fields (A by its value before), "made",
// "released V", "call F", "return F".
function changes(before, step, header) {
  const found = [];
  const depth = Math.min(before.frames.length, step.frames.length);
  if (step.frames.length > before.frames.length) found.push('call ' + step.frames[step.frames.length - 1].function);
  if (step.frames.length < before.frames.length) found.push('return ' + before.frames[before.frames.length - 1].function);
  for (let f = 0; f < depth; ++f) {
    if (step.frames[f].function !== before.frames[f].function) continue;
    for (const v of step.frames[f].variables) {
      const old = before.frames[f].variables.find((o) => o.name === v.name);
      const now = 'pointer' in v ? v.pointer : v.value;
      const was = old ? ('pointer' in old ? old.pointer : old.value) : undefined;
      if (now !== was) found.push(v.name + '=' + ('pointer' in v ? held(step, header, v.pointer) : String(v.value)));
    }
  }
  for (const address of before.order) {
    const o = before.nodes[address], n = step.nodes[address];
    if (!n || n.released) continue;
    const who = held(before, header, address);
    if (n.next !== o.next) found.push(who + '.Next=' + held(step, header, n.next));
    if (n.value !== o.value && who !== 'header') found.push(who + '.Value=' + n.value);
  }
  step.made.forEach(() => found.push('made'));
  step.released.forEach((r) => found.push('released ' + r.value));
  return found.sort();
}

function sourceLine(table, step) {
  return table.source.split('\n')[step.line - 1].trim();
}

// Lists taking every branch of each operation, as the page's own list.
const LISTS = {
  morvu_9: [[], [30, 1, -21, 20, -20, 21, 5], [1, 2]],
  morvu_3: [[], [-7, 2, 0, -1], [3]],
  morvu_10: [[], [-7], [4, -2, 6, -9, 1], [1, 2]],
  morvu_7: [[], [4], [3, 9, -1]],
  morvu_5: [[], [4], [1, 3, 5, 7], [1, 3, 5, 8]],
};

const checks = [];
function check(name, body) { checks.push([name, body]); }

// Statements no list of the page reaches, and why.
const UNREACHED = {
  morvu_3: {
    'return;': 'the entry always builds a header node',
  },
};

check('every statement of each operation is marked at some step', async () => {
  for (const [name, lists] of Object.entries(LISTS)) {
    const seen = new Set(), lines = new Set();
    let table;
    for (const values of lists) {
      const run = await stepsOf(name, values);
      table = run.table;
      for (const step of run.steps) {
        seen.add(step.statement);
        lines.add(step.line);
      }
    }
    const unseen = table.steps.filter((s, i) => !seen.has(i) && !(UNREACHED[name] || {})[s.text])
      .map((s) => s.line + ': ' + s.text);
    assert.deepStrictEqual(unseen, [], name + ': statements never stepped');
    // Read from the source itself: every line of code with a statement or a
    // test in it.
    const code = table.source.split('\n').map((text, i) => [i + 1, text.trim()])
      .filter(([, text]) => /;|^(if|while|for)\b/.test(text) && !/^(#|\/\/|using\b|namespace\b)/.test(text));
    const unmarked = code.filter(([line]) => !lines.has(line)).map(([line, text]) => line + ': ' + text);
    assert.deepStrictEqual(unmarked, [], name + ': lines never marked');
  }
});

// morvu_3 on -7 2, statement by statement: each step's line and what the
// statement of the step before alone changed.
check('morvu_3 on -7 2 is held step by step', async () => {
  const run = await stepsOf('morvu_3', [-7, 2]);
  const seen = run.steps.map((step, i) => [sourceLine(run.table, step),
    i === 0 ? [] : changes(run.steps[i - 1], step, run.header)]);
  const wanted = [
    ['if (Header == nullptr) return;', []],
    ['PNode current = Header->Next;', []],
    ['while (current != nullptr) {', ['current=-7']],
    ['PNode following = current->Next;', []],
    ['if (current->Value < 0) {', ['following=2']],
    ['PNode inserted = NewNode<TNode>();', []],
    ['inserted->Value = AbsoluteValue(current->Value);', ['inserted=' + 'NEW', 'made']],
    ['inserted->Next = following;', ['NEW.Value=7']],
    ['current->Next = inserted;', ['7.Next=2']],
    ['current = following;', ['-7.Next=7']],
    ['while (current != nullptr) {', ['current=2']],
    ['PNode following = current->Next;', []],
    ['if (current->Value < 0) {', ['following=nil']],
    ['current = following;', []],
    ['while (current != nullptr) {', ['current=nil']],
    ['}', []],
  ];
  const marking = (text, nth = 0) => run.steps.filter((s) => sourceLine(run.table, s) === text)[nth];
  // A new node's value before it is written is whatever its block held.
  const made = marking('inserted->Value = AbsoluteValue(current->Value);');
  const fresh = String(made.nodes[made.frames[0].variables.find((v) => v.name === 'inserted').pointer].value);
  const expected = wanted.map(([text, change]) => [text, change.map((c) => c.replace('NEW', fresh)).sort()]);
  assert.deepStrictEqual(seen, expected);
  // inserted lives in the if's block only, following in the loop's body.
  const names = (step) => step.frames[0].variables.map((v) => v.name);
  assert.deepStrictEqual(names(marking('current = following;')), ['Header', 'current', 'following']);
  assert.deepStrictEqual(names(marking('while (current != nullptr) {', 1)), ['Header', 'current']);
  assert.deepStrictEqual(names(marking('current->Next = inserted;')), ['Header', 'current', 'following', 'inserted']);
});

// Words at known steps, each made from what changed and the code's names:
// the first step marking a line of the source, or the last step.
const WORDS = [
  ['morvu_3', [-7, 2], 'while (current != nullptr) {', 'current points to the node holding -7; current != nullptr is true'],
  ['morvu_3', [-7, 2], 'if (current->Value < 0) {', 'following points to the node holding 2; current->Value < 0 is true'],
  ['morvu_3', [-7, 2], 'inserted->Value = AbsoluteValue(current->Value);', 'a new node, inserted'],
  ['morvu_3', [-7, 2], 'current = following;', 'current->Next now points to the node holding 7'],
  ['morvu_9', [30, 1], 'DisposeNode(current);', 'previous->Next now points to the node holding 1'],
  ['morvu_9', [30, 1], 'current = previous->Next;', 'the node that held 30 is released'],
  ['morvu_10', [-7], 'DisposeNode(candidate);', 'candidate_previous->Next now points to nil'],
  ['morvu_7', [4, 9], 'node->Next = nullptr;', 'node->Value is now 10'],
  ['morvu_5', [1, 3, 5, 8], 'return std::int64_t{to->Value} - std::int64_t{from->Value};',
   'IsProgression calls Difference: from points to the node holding 1, to points to the node holding 3; ' +
   'Difference returns 2'],
  ['morvu_5', [1, 3, 5, 8], 'PNode previous = First->Next;', 'step is 2'],
  ['morvu_5', [1, 3, 5, 8], null, 'the operation returns false'],
  ['morvu_5', [1, 3, 5, 7], null, 'the operation returns true'],
];
check('the words of known steps', async () => {
  for (const [name, values, line, words] of WORDS) {
    const run = await stepsOf(name, values);
    const step = line === null ? run.steps[run.steps.length - 1]
                               : run.steps.find((s) => sourceLine(run.table, s) === line);
    assert(step, name + ': no step marks ' + line);
    assert.strictEqual(step.words, words, name + ' on ' + values.join(' ') + ' at ' + (line || 'the end'));
    // A return's value, as the frame shows it, is the one the words say.
    if (step.kind === 'return') assert(words.endsWith(' returns ' + step.returned), step.returned);
  }
});

// Removing the first element writes the header's own link; a released node
// is shown as it was, at the step after the statement that released it.
check('the header link and the released node', async () => {
  for (const [name, values, unlink] of [['morvu_9', [30, 1], 'previous->Next = current->Next;'],
                                        ['morvu_10', [-7], 'candidate_previous->Next = candidate->Next;']]) {
    const run = await stepsOf(name, values);
    const at = run.steps.findIndex((s) => sourceLine(run.table, s) === unlink);
    assert(at > 0, name + ': no step at ' + unlink);
    const before = run.steps[at], after = run.steps[at + 1];
    assert.strictEqual(before.nodes[before.head].next === after.nodes[after.head].next, false,
                       name + ': the header link did not change');
    const released = run.steps.findIndex((s) => s.released.length > 0);
    assert.strictEqual(sourceLine(run.table, run.steps[released - 1]), 'DisposeNode(' +
                       (name === 'morvu_9' ? 'current' : 'candidate') + ');');
    assert.deepStrictEqual(run.steps[released].released.map((r) => r.value), [values[0]]);
  }
});

(async () => {
  let failed = 0;
  for (const [name, body] of checks) {
    try {
      await body();
      console.log('ok   ' + name);
    } catch (error) {
      failed += 1;
      console.log('FAIL ' + name + ': ' + (error.message || error));
    }
  }
  process.exit(failed ? 1 : 0);
})();
