"""QP mode: every solver on every problem directory, each run in its own
process, every answer checked by qpcheck on the original data."""
import collections
import concurrent.futures
import math
import os
import subprocess
import sys
import tempfile

import qpcheck
import qpfiles
import runner

HERE = os.path.dirname(os.path.abspath(__file__))

Outcome = collections.namedtuple('Outcome', 'status solved time_s wall_s iterations measures note')
NO_MEASURES = qpcheck.Measures(math.nan, math.nan, math.nan, math.nan)


# dorvqp-b: a second dorvqp binary (--dorvqp-b), to measure a change against
# the binary before it under the same check, the two runs of a problem queued
# side by side.
SOLVERS = ('dorvqp', 'dorvqp-b', 'ipopt', 'cvxopt')


def commands(args):
    """Solver name -> (problem directory, solution file) -> command line."""
    def dorvqp(binary):
        return lambda d, s: [binary, d, '--time-limit', str(args.time_limit), '--solution', s, '-q']
    known = {
        'dorvqp': dorvqp(args.dorvqp),
        'dorvqp-b': dorvqp(args.dorvqp_b),
        'ipopt': lambda d, s: [args.ipopt, d, '--time-limit', str(args.time_limit), '--solution', s],
        'cvxopt': lambda d, s: [sys.executable, os.path.join(HERE, 'cvxopt_solve.py'), d, '--solution', s],
    }
    return {name: known[name] for name in args.solvers}


def read_references(root):
    references = {}
    path = os.path.join(root, 'objectives.txt')
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                words = line.split()
                if len(words) >= 2 and not words[0].startswith('#'):
                    references[words[0]] = float(words[1])
    return references


def judge(directory, solution_path, run, limit_s, reference):
    """The outcome of one run: its own status and time, the check of its
    solution file, and whether it counts as solved (accepted within the limit)."""
    final = runner.final_line(run.stdout)
    if run.killed:
        return Outcome('killed', False, limit_s, run.wall_s, 0, NO_MEASURES, 'killed at the limit')
    if final is None:
        tail = (run.stderr.strip().splitlines() or ['no output'])[-1]
        return Outcome('crashed', False, limit_s, run.wall_s, 0, NO_MEASURES, 'exit %s: %s' % (run.returncode, tail))
    if not os.path.exists(solution_path):
        return Outcome(final.status, False, final.time_s, run.wall_s, final.iterations, NO_MEASURES,
                       'no solution file')
    try:
        solution = qpfiles.read_solution(solution_path)
        measures = qpcheck.measure(qpfiles.read_problem(directory), solution.x, solution.y, solution.z)
    except (ValueError, OSError) as e:
        return Outcome(final.status, False, final.time_s, run.wall_s, final.iterations, NO_MEASURES, str(e))
    solved = qpcheck.accepted(measures, reference) and final.time_s <= limit_s
    return Outcome(final.status, solved, final.time_s, run.wall_s, final.iterations, measures, '')


def write_csv(path, names, problems, outcomes, references):
    # The first ten columns are those of dorvqp --suite, so dorvqp --plot draws them.
    with open(path, 'w') as f:
        f.write('name,n,m,status,objective,reference,rel_err,iterations,time_s,solved,'
                'primal_residual,dual_residual,sign_violation,wall_s,note\n')
        for name in names:
            o, ref = outcomes[name], references.get(name)
            n, m = problems[name]
            err = '' if ref is None else '%.10g' % qpcheck.objective_error(o.measures.objective, ref)
            f.write('%s,%d,%d,%s,%.10g,%s,%s,%d,%.10g,%d,%.3g,%.3g,%.3g,%.3f,"%s"\n' % (
                name, n, m, o.status, o.measures.objective, '' if ref is None else '%.10g' % ref, err,
                o.iterations, o.time_s, o.solved, o.measures.primal, o.measures.dual, o.measures.sign,
                o.wall_s, o.note.replace('"', "'")))


def size_of(directory):
    """n and m from the size lines of P.mtx and A.mtx."""
    def first_size(path):
        with open(path) as f:
            for line in f:
                if not line.startswith('%') and line.strip():
                    return int(line.split()[0])
        return 0
    return first_size(os.path.join(directory, 'P.mtx')), first_size(os.path.join(directory, 'A.mtx'))


def run_all(args):
    references = read_references(args.root)
    names = sorted(d for d in os.listdir(args.root) if os.path.exists(os.path.join(args.root, d, 'A.mtx')))
    if args.only:
        wanted = set(args.only.split(','))
        names = [n for n in names if n in wanted]
    if not names:
        print('no problem directories under ' + args.root, file=sys.stderr)
        return 2
    solvers = commands(args)

    def footprint(name):
        folder = os.path.join(args.root, name)
        return sum(os.path.getsize(os.path.join(folder, f)) for f in os.listdir(folder))
    # The largest first, so that the slow runs do not all come at the end.
    tasks = [(name, solver) for name in sorted(names, key=footprint, reverse=True) for solver in solvers]

    def task(name, solver):
        directory = os.path.join(args.root, name)
        with tempfile.TemporaryDirectory(prefix='peers-') as scratch:
            solution = os.path.join(scratch, 'solution.txt')
            done = runner.run(solvers[solver](directory, solution), args.time_limit)
            return judge(directory, solution, done, args.time_limit, references.get(name))

    outcomes = {solver: {} for solver in solvers}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(task, name, solver): (name, solver) for name, solver in tasks}
        for future in concurrent.futures.as_completed(futures):
            name, solver = futures[future]
            o = future.result()
            outcomes[solver][name] = o
            print('%-10s %-7s %-18s %9.3f s  pres %.1e dres %.1e%s' % (
                name, solver, o.status + ('' if o.solved else '*'), o.time_s, o.measures.primal,
                o.measures.dual, '  ' + o.note if o.note else ''), flush=True)

    problems = {name: size_of(os.path.join(args.root, name)) for name in names}
    for solver in solvers:
        write_csv('%s-%s.csv' % (args.csv_prefix, solver), names, problems, outcomes[solver], references)
    report(args, names, outcomes)
    if args.profile and 'dorvqp' in solvers:
        subprocess.run([args.dorvqp, '--plot', args.profile] +
                       ['%s=%s-%s.csv' % (s, args.csv_prefix, s) for s in solvers], check=False)
    return 0


def report(args, names, outcomes):
    print('\n(* = not accepted: residuals above %g on the original data, objective off by more than %g, '
          'or over the %g s limit)' % (qpcheck.RESIDUAL_TOLERANCE, qpcheck.OBJECTIVE_TOLERANCE, args.time_limit))
    means = {}
    print('%-8s %9s %12s' % ('solver', 'solved', 'sgm_s'))
    for solver, by_name in outcomes.items():
        times = [by_name[n].time_s if by_name[n].solved else args.time_limit for n in names]
        means[solver] = runner.shifted_geometric_mean(times, args.shift)
        print('%-8s %5d/%-3d %12.4f' % (solver, sum(by_name[n].solved for n in names), len(names), means[solver]))
    print('shifted geometric mean: shift %g s, an unsolved problem at the %g s limit' % (args.shift, args.time_limit))
    if 'dorvqp' in means:
        for solver in means:
            if solver != 'dorvqp':
                print('ratio dorvqp/%s: %.3f' % (solver, means['dorvqp'] / means[solver]))
    if 'dorvqp-b' in outcomes and 'dorvqp' in outcomes:
        a, b = outcomes['dorvqp'], outcomes['dorvqp-b']
        changed = ['%s (%s)' % (n, 'gained' if b[n].solved else 'lost') for n in names if a[n].solved != b[n].solved]
        print('dorvqp-b against dorvqp: %s' % (', '.join(changed) or 'the same problems solved'))
    for solver, by_name in outcomes.items():
        slow = ['%s (%.1f s%s)' % (n, by_name[n].time_s, '' if by_name[n].solved else ', unsolved')
                for n in names if by_name[n].time_s > args.slow]
        missed = ['%s (%s)' % (n, by_name[n].status) for n in names if not by_name[n].solved]
        print('%s above %g s: %s' % (solver, args.slow, ', '.join(slow) or 'none'))
        print('%s missed: %s' % (solver, ', '.join(missed) or 'none'))
