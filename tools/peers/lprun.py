"""LP mode: every solver on every MPS/QPS file of folders that hold an
expected.txt (FILE STATUS [OBJECTIVE]), each solve in its own process with
one thread, the limit passed to the solver and enforced here, the whole
process's wall time measured here.

What counts as solved, within the limit (wall time):
  optimal            dorvqp: it says optimal, and its solution file, checked
                     by qpcheck against mpsfile's reading of the file, has
                     primal, dual and sign residuals at most 1e-9 and the
                     objective and the dual objective within 1e-6 of
                     expected.txt; a peer: its status and objective alone.
  primal_infeasible  dorvqp: it says so, and its certificate proves it
                     (qpcheck.proves_infeasibility); a peer: its status.
  bad_input          the solver refuses the file."""
import collections
import concurrent.futures
import math
import os
import re
import sys
import tempfile

import numpy as np

import lpreport
import lpsolvers
import mpsfile
import qpcheck
import qpfiles
import runner

Outcome = collections.namedtuple('Outcome', 'status solved objective time_s wall_s killed measures farkas note')
NO_MEASURES = qpcheck.Measures(math.nan, math.nan, math.nan, math.nan)
NO_FARKAS = qpcheck.Farkas(math.nan, math.nan, math.nan)
PROBLEM_FILE = re.compile(r'\.(mps|qps)(\.gz)?$', re.IGNORECASE)


def read_expected(folder):
    """FILE -> (status, objective or None)."""
    expected = {}
    with open(os.path.join(folder, 'expected.txt')) as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and not words[0].startswith('#'):
                expected[words[0]] = (words[1], float(words[2]) if len(words) > 2 else None)
    return expected


def check_optimal(problem, solution, reference):
    """(measures, why the answer is not accepted or '')."""
    m = qpcheck.measure(problem, solution.x, solution.y, solution.z)
    return m, '; '.join(qpcheck.rejections(m, reference, proves_optimality=True))


def primal_only(problem, x):
    """Measures of x alone (the objective and the primal residual), NaN
    where x has the wrong length."""
    if x.size != problem.n:
        return NO_MEASURES
    m = qpcheck.measure(problem, x, np.zeros(problem.m), np.zeros(0))
    return qpcheck.Measures(m.objective, m.primal, math.nan, math.nan)


def check_certificate(problem, solution):
    """(Farkas measures, reason it proves nothing or '')."""
    if not solution.farkas_y.size:
        return NO_FARKAS, 'no certificate in the solution file'
    f = qpcheck.farkas(problem, solution.farkas_y, solution.farkas_z)
    if qpcheck.proves_infeasibility(f):
        return f, ''
    return f, 'certificate proves nothing: |Aty + z| %.1e, support %.1e, of size %.1e' % (
        f.residual, f.support, f.size)


def judge(claim, done, limit_s, expected, problem_of, solution_path, checked):
    """The outcome of one run. problem_of() reads the file (called only for an
    answer to check, or a peer's x to measure)."""
    wanted, reference = expected
    base = dict(status=claim.status, objective=claim.objective, time_s=claim.time_s, wall_s=done.wall_s,
                killed=done.killed, measures=NO_MEASURES, farkas=NO_FARKAS)

    def outcome(solved, note, **measured):
        return Outcome(**dict(base, solved=solved, note=note, **measured))
    if done.killed:
        return outcome(False, 'killed at %.0f s' % done.wall_s, status='killed')
    if claim.status != wanted:
        return outcome(False, claim.note or 'status %s' % claim.status)
    over = '' if done.wall_s <= limit_s else 'over the %g s limit (%.1f s)' % (limit_s, done.wall_s)
    if wanted == 'bad_input':
        return outcome(not over, over)
    if not checked:
        if wanted == 'optimal':
            error = math.nan if claim.objective is None else qpcheck.objective_error(claim.objective, reference)
            if not error <= qpcheck.OBJECTIVE_TOLERANCE:
                return outcome(False, 'objective %s, off by %.1e' % (claim.objective, error))
            if claim.x is not None:
                # Measured, not judged: the peer's x against the file.
                return outcome(not over, over, measures=primal_only(problem_of(), claim.x))
        return outcome(not over, over)
    try:
        solution = qpfiles.read_solution(solution_path)
        problem = problem_of()
        if wanted == 'optimal':
            measures, reason = check_optimal(problem, solution, reference)
            return outcome(not reason and not over, reason or over, measures=measures,
                           objective=measures.objective)
        f, reason = check_certificate(problem, solution)
        return outcome(not reason and not over, reason or over, farkas=f)
    except (ValueError, OSError) as e:
        return outcome(False, str(e))


def list_files(folders, only):
    """(folder, file, expected) of every problem file named in an
    expected.txt; `only` keeps those named by file, stem or folder/file."""
    wanted = set(only)
    listed = []
    for folder in folders:
        expected = read_expected(folder)
        label = os.path.basename(os.path.normpath(folder))
        for name in sorted(f for f in os.listdir(folder) if PROBLEM_FILE.search(f)):
            stem = PROBLEM_FILE.sub('', name)
            if wanted and not wanted & {name, stem, label + '/' + name, label + '/' + stem}:
                continue
            if name not in expected:
                print('%s/%s: not in expected.txt, left out' % (label, name), file=sys.stderr)
                continue
            listed.append((folder, name, expected[name]))
    return listed


def run_all(args):
    files = list_files(args.folders, [w for w in args.only.split(',') if w])
    if not files:
        print('no listed MPS or QPS files under ' + ', '.join(args.folders), file=sys.stderr)
        return 2
    if any(s.startswith('highs-wasm') for s in args.solvers):
        lpsolvers.ensure_highs_package()
    known = lpsolvers.solvers(args)
    limit = '%g' % args.time_limit

    def task(folder, name, expected, solver):
        path = os.path.join(folder, name)
        command, read = known[solver]
        with tempfile.TemporaryDirectory(prefix='peers-') as scratch:
            solution = os.path.join(scratch, 'solution.txt')
            done = runner.run(command(path, solution, limit), args.time_limit)
            return judge(read(done, solution), done, args.time_limit, expected, lambda: mpsfile.read(path),
                         solution, solver in lpsolvers.CHECKED)

    # The largest files first, so that the slow runs do not all come at the
    # end; a file's runs side by side, under the same load.
    order = sorted(files, key=lambda f: os.path.getsize(os.path.join(f[0], f[1])), reverse=True)
    outcomes = {solver: {} for solver in args.solvers}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(task, folder, name, expected, solver): (folder, name, solver)
                   for folder, name, expected in order for solver in args.solvers}
        for future in concurrent.futures.as_completed(futures):
            folder, name, solver = futures[future]
            o = future.result()
            outcomes[solver][(folder, name)] = o
            print('%-28s %-18s %-18s %9.3f s%s' % (lpreport.label(folder, name), solver,
                                                   o.status + ('' if o.solved else '*'), o.wall_s,
                                                   '  ' + o.note if o.note else ''), flush=True)
    for solver in args.solvers:
        lpreport.write_csv('%s-%s.csv' % (args.csv_prefix, solver), files, outcomes[solver])
    lpreport.report(args, files, outcomes)
    return 0
