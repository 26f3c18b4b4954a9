// A stepping copy of an operation file: a step call before each of its
// statements, placed from the compiler's own syntax tree. One instrumenter
// for both users: the build runs it under Node.js on the project's operation
// files, the lab's worker on a learner's file with the in-page compiler.
//
//   node step_source.js COMPILER SOURCE_DIR OPERATION.cpp OUT.cpp OUT.json
//
// reads the statements of every function OPERATION.cpp defines from
// COMPILER -Xclang -ast-dump=json and writes OUT.cpp: the same text with a
// call into web/step_calls.h before each statement, around each condition
// and before each return, every call on the line of its statement, so that
// the debug information's lines and names stay those of the file; and
// OUT.json: each step's statement (its line, column, kind, function and text)
// and the declarations of each function (name and place), which
// web/step_table.js joins with the variables' locations.
//
// The kinds: "statement" (about to run), "condition" (its outcome is the
// step's value), "return" (about to return; the returned value follows) and
// "end" (a function without a value reaching its closing brace).
(function (root) {
  'use strict';

  // The statements not stepped, by the words a learner is told.
  var NOT_STEPPED = {DoStmt: 'a do loop', SwitchStmt: 'a switch', CXXForRangeStmt: 'a range for',
                     CXXTryStmt: 'a try block', GotoStmt: 'a goto', LabelStmt: 'a label'};

  // The arguments that make the compiler dump the morvu namespaces' syntax
  // tree of `operation` to its standard output.
  function dumpArguments(operation) {
    return ['-std=c++20', '-fsyntax-only', '-Xclang', '-ast-dump=json',
            '-Xclang', '-ast-dump-filter', '-Xclang', 'morvu::', operation];
  }

  // The dump's top-level declarations: one JSON value after another.
  function parseDump(text) {
    var found = [], at = 0, depth = 0, start = -1, inString = false;
    for (; at < text.length; ++at) {
      var c = text[at];
      if (inString) {
        if (c === '\\') ++at;
        else if (c === '"') inString = false;
      } else if (c === '"') {
        inString = true;
      } else if (c === '{' || c === '[') {
        if (depth++ === 0) start = at;
      } else if (c === '}' || c === ']') {
        if (--depth === 0) found.push(JSON.parse(text.slice(start, at + 1)));
      }
    }
    return found;
  }

  // The compiler's offsets count bytes of the file, the text's indices its
  // UTF-16 units: the two agree until a character beyond ASCII.
  function byteIndex(text) {
    if (/^[\x00-\x7f]*$/.test(text)) return function (offset) { return offset; };
    var map = [], i = 0;
    for (var unit = 0; unit < text.length; ++unit) {
      var code = text.codePointAt(unit), bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
      for (var b = 0; b < bytes; ++b) map[i++] = unit;
      if (code >= 0x10000) ++unit;
    }
    map[i] = text.length;
    return function (offset) { return offset < map.length ? map[offset] : text.length; };
  }

  // The copy being made: the text, the insertions, the steps and the
  // functions found, and the function the walk is in.
  function Stepper(text) {
    return {text: text, index: byteIndex(text), inserts: [], steps: [], functions: [], fn: null};
  }

  function place(c, offset) {
    var line = 1;
    for (var i = c.text.indexOf('\n'); i >= 0 && i < offset; i = c.text.indexOf('\n', i + 1)) ++line;
    return [line, offset - (c.text.lastIndexOf('\n', offset - 1) + 1) + 1];
  }
  function insert(c, offset, what, order) { c.inserts.push([offset, order || 0, what]); }
  function begin(c, node) { return c.index(node.range.begin.offset); }
  // Just past the node's last token.
  function end(c, node) { var last = node.range.end; return c.index(last.offset + last.tokLen); }
  // Just past the statement's semicolon, when it has one.
  function statementEnd(c, node) {
    var at = end(c, node);
    if (node.kind === 'CompoundStmt') return at;
    while (at < c.text.length && /\s/.test(c.text[at])) ++at;
    return c.text[at] === ';' ? at + 1 : end(c, node);
  }
  function step(c, kind, node, at, stop) {
    at = at === undefined ? begin(c, node) : at;
    stop = stop === undefined ? statementEnd(c, node) : stop;
    var p = place(c, at);
    c.steps.push({kind: kind, line: p[0], column: p[1], offset: at, 'function': c.fn.name,
                  text: c.text.slice(at, stop).split(/\s+/).filter(Boolean).join(' ')});
    return c.steps.length - 1;
  }
  function stepCall(number) { return '::morvu_step(' + number + ', __builtin_frame_address(0)); '; }
  function call(c, kind, node) {
    insert(c, begin(c, node), stepCall(step(c, kind, node)));
  }
  function condition(c, node) {
    var number = step(c, 'condition', node, undefined, end(c, node));
    insert(c, begin(c, node), '::morvu_step_if(' + number + ', __builtin_frame_address(0), (');
    insert(c, end(c, node), '))', 1);
  }
  function fail(c, why, node) {
    throw new Error('step_source: ' + why + ' at line ' + place(c, begin(c, node))[0] + ' is not stepped');
  }
  function declare(c, node) {
    var p = place(c, begin(c, node));
    c.fn.declarations.push({name: node.name, line: p[0], column: p[1], offset: begin(c, node)});
  }
  function declarations(c, node) {
    (node.inner || []).forEach(function (child) { if (child.kind === 'VarDecl') declare(c, child); });
  }
  // A branch or a loop's body: a block, or one statement made one.
  function body(c, node) {
    if (node.kind === 'CompoundStmt') return block(c, node);
    insert(c, begin(c, node), '{ ');
    statement(c, node);
    insert(c, statementEnd(c, node), ' }', 2);
  }
  function block(c, node) { (node.inner || []).forEach(function (child) { statement(c, child); }); }
  function forStatement(c, node) {
    var init = node.inner[0], test = node.inner[2], next = node.inner[3];
    if (init.kind) {
      insert(c, begin(c, node), stepCall(step(c, 'statement', init, undefined, end(c, init))));
      declarations(c, init);
    }
    if (test.kind) condition(c, test);
    if (next.kind) {
      var number = step(c, 'statement', next, undefined, end(c, next));
      insert(c, begin(c, next), '(::morvu_step(' + number + ', __builtin_frame_address(0)), ');
      insert(c, end(c, next), ')', 1);
    }
    body(c, node.inner[4]);
  }
  function statement(c, node) {
    var kind = node.kind, inner = node.inner || [];
    if (Object.prototype.hasOwnProperty.call(NOT_STEPPED, kind)) fail(c, NOT_STEPPED[kind], node);
    if (kind === 'CompoundStmt') {
      block(c, node);
    } else if (kind === 'NullStmt') {
      // nothing runs
    } else if (kind === 'IfStmt') {
      if (node.hasInit || node.hasVar) fail(c, 'an if with a declaration', node);
      condition(c, inner[0]);
      body(c, inner[1]);
      if (node.hasElse) body(c, inner[2]);
    } else if (kind === 'WhileStmt') {
      if (node.hasVar) fail(c, 'a while with a declaration', node);
      condition(c, inner[0]);
      body(c, inner[1]);
    } else if (kind === 'ForStmt') {
      forStatement(c, node);
    } else if (kind === 'ReturnStmt') {
      call(c, 'return', node);
      if (inner.length) {
        insert(c, begin(c, inner[0]), '::morvu_step_returns(');
        insert(c, end(c, inner[0]), ')', 1);
      }
    } else {
      if (kind === 'DeclStmt') declarations(c, node);
      call(c, 'statement', node);
    }
  }
  function define(c, node) {
    var parts = (node.inner || []).filter(function (child) { return child.kind; });
    var last = parts[parts.length - 1];
    if (!last || last.kind !== 'CompoundStmt') return;
    c.fn = {name: node.name, declarations: []};
    parts.forEach(function (part) { if (part.kind === 'ParmVarDecl' && 'name' in part) declare(c, part); });
    c.functions.push(c.fn);
    block(c, last);
    var statements = (last.inner || []).filter(function (child) { return child.kind; });
    var valued = !/^void/.test(node.type.qualType);
    if (!valued && !(statements.length && statements[statements.length - 1].kind === 'ReturnStmt')) {
      var closing = end(c, last) - 1;
      insert(c, closing, stepCall(step(c, 'end', last, closing, closing + 1)));
    }
  }
  // Every function defined in the operation's own file.
  function walk(c, node, ours) {
    ours = '_ours' in node ? node._ours : ours;
    if (node.kind === 'FunctionDecl' && ours) define(c, node);
    else if (node.kind === 'NamespaceDecl') (node.inner || []).forEach(function (child) { walk(c, child, ours); });
  }
  function result(c) {
    // At one offset: what closes there (the inner first), then what opens
    // there in the order the walk opened it (the outer first).
    var sequence = c.inserts.map(function (e, i) { return [e, i]; }).sort(function (a, b) {
      var x = a[0], y = b[0];
      return x[0] - y[0] || (x[1] ? 0 : 1) - (y[1] ? 0 : 1) || x[1] - y[1] || a[1] - b[1];
    });
    var out = [], at = 0;
    sequence.forEach(function (e) {
      out.push(c.text.slice(at, e[0][0]), e[0][2]);
      at = e[0][0];
    });
    out.push(c.text.slice(at));
    return out.join('');
  }

  // Which nodes are in the operation's own file: the dump names a file only
  // where it changes, so the walk carries the last one named.
  function markFiles(node, state, operation) {
    if (Array.isArray(node)) {
      node.forEach(function (value) { markFiles(value, state, operation); });
    } else if (node && typeof node === 'object') {
      var loc = node.loc;
      var located = loc && typeof loc === 'object' && !Array.isArray(loc);
      if (located && 'file' in loc) state.file = loc.file;
      if ('kind' in node && located) node._ours = state.file.replace(/^[./]+/, '') === operation;
      Object.keys(node).forEach(function (key) {
        if (key !== 'loc' && key !== '_ours') markFiles(node[key], state, operation);
      });
    }
  }

  // The stepping copy of `text` (the file `operation`, named so in the
  // dump) from the compiler's dump of it: {source, steps, functions}.
  // `named` is the file's name as the copy's #line gives it to the debug
  // information.
  function instrument(text, dump, operation, named) {
    var c = Stepper(text), state = {file: ''};
    parseDump(dump).forEach(function (node) {
      markFiles(node, state, operation);
      walk(c, node, false);
    });
    if (c.steps.length === 0) throw new Error('step_source: no statement of ' + operation + ' found');
    return {source: '#include "web/step_calls.h"\n#line 1 "' + named + '"\n' + result(c),
            steps: c.steps, functions: c.functions};
  }

  // The statements file as the build has written it (one space a level).
  function statementsText(made) {
    return JSON.stringify({steps: made.steps, functions: made.functions}, null, 1);

  }

  function main(argv) {
    if (argv.length !== 5) {
      process.stderr.write('usage: step_source.js COMPILER SOURCE_DIR OPERATION.cpp OUT.cpp OUT.json\n');
      process.exit(2);
    }
    var fs = require('fs'), childProcess = require('child_process');
    var compiler = argv[0], sourceDir = argv[1], operation = argv[2];
    var dump = childProcess.execFileSync(compiler, ['-I' + sourceDir].concat(dumpArguments(operation)),
      {cwd: sourceDir, encoding: 'utf8', maxBuffer: 1 << 30});
    var text = fs.readFileSync(sourceDir + '/' + operation, 'utf8');
    var made = instrument(text, dump, operation, sourceDir + '/' + operation);
    fs.writeFileSync(argv[3], made.source);
    fs.writeFileSync(argv[4], statementsText(made));
  }

  var api = {dumpArguments: dumpArguments, instrument: instrument, parseDump: parseDump};
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
    if (require.main === module) {
      try {
        main(process.argv.slice(2));
      } catch (error) {
        process.stderr.write(String(error.message || error) + '\n');
        process.exit(1);
      }
    }
  } else {
    root.morvuStepSource = api;
  }
})(this);
