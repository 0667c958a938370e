"""The LP mode's solvers: each one's command line for an MPS file and its
reading of what the process printed, as a Claim (status, objective, the
solver's own time, a note, and x where the solver wrote it). dorvqp also
leaves a solution file, which lprun checks; the peers are taken at their
status and objective, their x (GLPK, HiGHS; Clp writes 8 digits) only
measured.

Statuses are dorvqp's names; 'bad_input' is a file the solver refused."""
import collections
import os
import re
import subprocess
import sys

import numpy as np

import mpsfile
import qpfiles
import runner

HERE = os.path.dirname(os.path.abspath(__file__))
NODE_FOLDER = os.path.join(HERE, 'node')

Claim = collections.namedtuple('Claim', 'status objective time_s note x', defaults=(None,))
Solver = collections.namedtuple('Solver', 'command read')

CLP_FINAL = re.compile(r'^(\w+) objective (\S+) - (\d+) iterations time ([0-9.eE+-]+)', re.MULTILINE)
CLP_STATUS = {'Optimal': 'optimal', 'PrimalInfeasible': 'primal_infeasible', 'DualInfeasible': 'dual_infeasible',
              'Stopped': 'time_limit'}
# glpsol's terminal messages, first match wins.
GLPK_STATUS = (
    ('OPTIMAL LP SOLUTION FOUND', 'optimal'),
    ('INTEGER OPTIMAL SOLUTION FOUND', 'optimal'),
    ('OPTIMAL SOLUTION FOUND', 'optimal'),
    ('HAS NO PRIMAL FEASIBLE SOLUTION', 'primal_infeasible'),
    ('HAS NO FEASIBLE SOLUTION', 'primal_infeasible'),
    # The interior-point method's: it does not tell which.
    ('HAS NO FEASIBLE PRIMAL/DUAL SOLUTION', 'infeasible_or_unbounded'),
    ('HAS NO DUAL FEASIBLE SOLUTION', 'dual_infeasible'),
    ('HAS UNBOUNDED', 'dual_infeasible'),
    ('TIME LIMIT EXCEEDED', 'time_limit'),
    ('ITERATION LIMIT EXCEEDED', 'max_iterations'),
    ('MPS file processing error', 'bad_input'),
    ('NUMERIC INSTABILITY', 'numerical_error'),
    ('NO CONVERGENCE', 'numerical_error'),
)


def last_line(text):
    return (text.strip().splitlines() or [''])[-1]


def read_final_line(done):
    """A solver that prints dorvqp's final line; exit 2 without one is a refusal."""
    final = runner.final_line(done.stdout)
    if final:
        return Claim(final.status, final.objective, final.time_s, '')
    if done.returncode == 2:
        return Claim('bad_input', None, None, last_line(done.stderr))
    return Claim('crashed', None, None, 'exit %s: %s' % (done.returncode, last_line(done.stderr)))


def with_x(claim, solution_path):
    """The claim with x from a solution file in dorvqp's layout, when there is one."""
    if claim.status != 'optimal' or not os.path.exists(solution_path):
        return claim
    try:
        return claim._replace(x=qpfiles.read_solution(solution_path).x)
    except (OSError, ValueError):
        return claim


def read_clp(done):
    found = CLP_FINAL.findall(done.stdout)
    if found:
        status, objective, _, seconds = found[-1]
        return Claim(CLP_STATUS.get(status, status.lower()), float(objective), float(seconds), '')
    if 'Current model not valid' in done.stdout or 'errors on input' in done.stdout:
        return Claim('bad_input', None, None, '')
    return Claim('crashed', None, None, 'exit %s' % done.returncode)


def read_glpk_solution(solution_path):
    """The objective and x of glpsol -w's file: 's bas|ipt|mip M N ... OBJ',
    then 'j J [STAT] VALUE ...' per column (the status only in 'bas')."""
    objective, x, kind = None, [], None
    try:
        with open(solution_path) as f:
            for line in f:
                words = line.split()
                if words and words[0] == 's':
                    kind, objective = words[1], float(words[-1])
                elif words and words[0] == 'j':
                    x.append(float(words[3] if kind == 'bas' else words[2]))
    except (OSError, ValueError, IndexError):
        return objective, None
    return objective, np.array(x) if x else None


def read_glpk(done, solution_path):
    for message, status in GLPK_STATUS:
        if message in done.stdout:
            objective, x = read_glpk_solution(solution_path) if status == 'optimal' else (None, None)
            seconds = re.findall(r'Time used:\s+([0-9.]+) secs', done.stdout)
            return Claim(status, objective, float(seconds[-1]) if seconds else None, '', x)
    return Claim('crashed', None, None, 'exit %s: %s' % (done.returncode, last_line(done.stdout)))


def glpk_layout(path):
    """--mps or --freemps, told by the harness's reader (glpsol is told, not guessing)."""
    try:
        return '--mps' if mpsfile.is_fixed_layout(path) else '--freemps'
    except OSError:
        return '--mps'


def ensure_highs_package():
    """Installs the npm package highs into tools/peers/node (the versions of
    its package-lock.json) unless it is there. Raises OSError when npm fails."""
    if os.path.exists(os.path.join(NODE_FOLDER, 'node_modules', 'highs', 'package.json')):
        return
    done = subprocess.run(['npm', 'ci', '--no-audit', '--no-fund', '--prefix', NODE_FOLDER],
                          capture_output=True, text=True)
    if done.returncode != 0:
        raise OSError('npm ci in %s failed: %s' % (NODE_FOLDER, last_line(done.stderr)))


def solvers(args):
    """Solver name -> Solver(command(path, solution, limit), read(done, solution))."""
    def dorvqp(binary):
        return Solver(lambda p, s, t: [binary, p, '--time-limit', t, '--solution', s, '-q'],
                      lambda done, s: read_final_line(done))

    def clp(mode):
        return Solver(lambda p, s, t: [args.clp, p, '-sec', t, '-' + mode], lambda done, s: read_clp(done))

    def glpk(*method):
        # glpsol's limit is whole seconds.
        return Solver(lambda p, s, t: [args.glpsol, glpk_layout(p), p, '--tmlim', str(max(1, int(float(t)))),
                                       '-w', s] + list(method), read_glpk)

    def highs_wasm(method):
        # --single-threaded: V8 compiles the WebAssembly on this one thread too.
        return Solver(lambda p, s, t: [args.node, '--single-threaded', os.path.join(HERE, 'highs_solve.js'), p,
                                       '--solver', method, '--time-limit', t, '--solution', s],
                      lambda done, s: with_x(read_final_line(done), s))

    def scipy_highs(method):
        return Solver(lambda p, s, t: [sys.executable, os.path.join(HERE, 'scipy_highs_solve.py'), p,
                                       '--method', method, '--time-limit', t, '--solution', s],
                      lambda done, s: with_x(read_final_line(done), s))

    return {
        'dorvqp': dorvqp(args.dorvqp),
        'dorvqp-b': dorvqp(args.dorvqp_b),
        'clp-barrier': clp('barrier'),
        'clp-dual': clp('dualsimplex'),
        'clp-primal': clp('primalsimplex'),
        'glpk-simplex': glpk(),
        'glpk-interior': glpk('--interior'),
        'highs-wasm-ipm': highs_wasm('ipm'),
        'highs-wasm-simplex': highs_wasm('simplex'),
        'scipy-highs-ipm': scipy_highs('highs-ipm'),
        'scipy-highs-ds': scipy_highs('highs-ds'),
    }


DEFAULT = ('dorvqp', 'clp-barrier', 'clp-dual', 'glpk-simplex', 'glpk-interior', 'highs-wasm-ipm',
           'highs-wasm-simplex', 'scipy-highs-ipm', 'scipy-highs-ds')
KNOWN = tuple(solvers(collections.namedtuple('Paths', 'dorvqp dorvqp_b clp glpsol node')('', '', '', '', '')))
# Whose answers lprun checks from their solution files.
CHECKED = ('dorvqp', 'dorvqp-b')
