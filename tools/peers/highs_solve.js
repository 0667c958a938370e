#!/usr/bin/env node
// Solves one MPS file (plain or gzip) with HiGHS compiled to WebAssembly (the
// npm package `highs`, installed by peers.py into tools/peers/node) and prints
// the final line peers.py reads, in the form dorvqp prints:
//   status=... obj=... iters=... time_s=... pres=nan dres=nan
// time_s is HiGHS's own run time (reading excluded).
//
// usage: highs_solve.js FILE [--solver ipm|simplex] [--time-limit S] [--solution FILE]
// --solution writes x in dorvqp's solution-file layout (x only), for the
// harness's check of the primal residual.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const NODE_MODULES = path.join(__dirname, 'node', 'node_modules');

function parseArgs(argv) {
  const args = { file: '', solver: 'ipm', timeLimit: Infinity, solution: '' };
  for (let k = 0; k < argv.length; ++k) {
    const a = argv[k];
    if (a === '--solver') args.solver = argv[++k];
    else if (a === '--time-limit') args.timeLimit = Number(argv[++k]);
    else if (a === '--solution') args.solution = argv[++k];
    else if (!args.file) args.file = a;
    else throw new Error('unexpected argument ' + a);
  }
  if (!args.file || !['ipm', 'simplex'].includes(args.solver) || !(args.timeLimit > 0))
    throw new Error('usage: highs_solve.js FILE [--solver ipm|simplex] [--time-limit S] [--solution FILE]');
  return args;
}

function readBytes(file) {
  const bytes = fs.readFileSync(file);
  return bytes.length > 1 && bytes[0] === 0x1f && bytes[1] === 0x8b ? zlib.gunzipSync(bytes) : bytes;
}

function statusName(highs, code) {
  const s = highs.constants.modelStatus;
  const names = {
    [s.optimal]: 'optimal', [s.infeasible]: 'primal_infeasible', [s.unbounded]: 'dual_infeasible',
    [s.unboundedOrInfeasible]: 'infeasible_or_unbounded', [s.timeLimit]: 'time_limit',
    [s.iterationLimit]: 'max_iterations', [s.loadError]: 'bad_input', [s.modelError]: 'bad_input',
  };
  return names[code] || 'numerical_error';
}

function writeSolution(file, status, objective, seconds, x) {
  const lines = ['dorvqp-solution 1', 'status ' + status, 'objective ' + objective, 'time_s ' + seconds];
  x.forEach((v, j) => lines.push('x ' + j + ' ' + v.toPrecision(17)));
  lines.push('end');
  fs.writeFileSync(file, lines.join('\n') + '\n');
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const loadHighs = require(path.join(NODE_MODULES, 'highs'));
  const highs = await loadHighs();
  const data = readBytes(args.file);
  const start = process.hrtime.bigint();
  let model;
  try {
    model = highs.createModel({ format: 'mps', data });
  } catch (e) {
    console.error('highs_solve.js: ' + args.file + ': ' + e.message);
    return 2;
  }
  try {
    const options = { output_flag: false, solver: args.solver, presolve: 'choose' };
    if (Number.isFinite(args.timeLimit)) options.time_limit = args.timeLimit;
    model.options.set(options);
    try {
      model.run();
    } catch (e) {
      // A failed run still leaves its model status (infeasible found by presolve).
      if (model.getModelStatus() === highs.constants.modelStatus.notSet) throw e;
    }
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const status = statusName(highs, model.getModelStatus());
    const info = (name) => Number(model.info.get(name) || 0);
    const iterations = args.solver === 'ipm' ? info('ipm_iteration_count') : info('simplex_iteration_count');
    const objective = status === 'optimal' ? model.getObjectiveValue() : NaN;
    console.log('status=' + status + ' obj=' + objective + ' iters=' + iterations + ' time_s=' + seconds +
                ' pres=nan dres=nan');
    if (args.solution && status === 'optimal')
      writeSolution(args.solution, status, objective, seconds, Array.from(model.getSolution().colValue));
    return status === 'optimal' ? 0 : 1;
  } finally {
    model.dispose();
  }
}

main().then((code) => { process.exitCode = code; },
            (e) => { console.error('highs_solve.js: ' + e.message); process.exitCode = 2; });
