#!/usr/bin/python3
"""Runs dorvqp and CVXOPT on the same problems in one run, each problem in its
own process with a time limit, alternating the two solvers problem by problem.
Prints a table, the count solved by each, and the shifted geometric mean of
the times with their ratio. A problem counts as solved when the primal and
dual residuals are at most 1e-9 (absolute, original problem) and the
objective matches the reference to 1e-6 (relative; absolute below 1).
An unsolved problem counts at the time limit.

With --jobs N, N problems run at once, each still one dorvqp process and one
CVXOPT process after the other, so both solvers share the machine alike.

usage: compare.py DORVQP ROOT [--time-limit S] [--shift S] [--only NAME,...]
                  [--jobs N] [--csv-prefix PREFIX] [--profile OUT.png]"""
import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LINE = re.compile(r'status=(\S+) obj=(\S+) iters=(\S+) time_s=(\S+) pres=(\S+) dres=(\S+)')


def run(command, limit):
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        return {'status': 'time_limit', 'obj': math.nan, 'iters': 0, 'time': limit,
                'pres': math.nan, 'dres': math.nan}
    for line in reversed(done.stdout.splitlines()):
        found = LINE.search(line)
        if found:
            status, obj, iters, time_s, pres, dres = found.groups()
            return {'status': status, 'obj': float(obj), 'iters': int(iters), 'time': float(time_s),
                    'pres': float(pres), 'dres': float(dres)}
    return {'status': 'crashed', 'obj': math.nan, 'iters': 0, 'time': limit,
            'pres': math.nan, 'dres': math.nan}


def solved(result, reference):
    if reference is None or math.isnan(result['obj']):
        return False
    error = abs(result['obj'] - reference) / max(1.0, abs(reference))
    return result['pres'] <= 1e-9 and result['dres'] <= 1e-9 and error <= 1e-6


def shifted_geometric_mean(times, shift):
    return math.exp(sum(math.log(t + shift) for t in times) / len(times)) - shift


def write_csv(path, names, sizes, results, solved_flags, references):
    with open(path, 'w') as f:
        f.write('name,n,m,status,objective,reference,rel_err,iterations,time_s,solved\n')
        for name, (n, m), r, s in zip(names, sizes, results, solved_flags):
            ref = references.get(name)
            err = '' if ref is None else '%.10g' % (abs(r['obj'] - ref) / max(1.0, abs(ref)))
            f.write('%s,%d,%d,%s,%.10g,%s,%s,%d,%.10g,%d\n' % (
                name, n, m, r['status'], r['obj'], '' if ref is None else '%.10g' % ref, err,
                r['iters'], r['time'], 1 if s else 0))


def size_of(directory):
    def first_size(path):
        with open(path) as f:
            for line in f:
                if not line.startswith('%') and line.strip():
                    return int(line.split()[0])
        return 0
    return first_size(directory + '/P.mtx'), first_size(directory + '/A.mtx')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('dorvqp')
    parser.add_argument('root')
    parser.add_argument('--time-limit', type=float, default=60.0)
    parser.add_argument('--shift', type=float, default=1.0)
    parser.add_argument('--only', default='')
    parser.add_argument('--jobs', type=int, default=1)
    parser.add_argument('--csv-prefix', default='')
    parser.add_argument('--profile', default='')
    args = parser.parse_args()

    references = {}
    objectives = os.path.join(args.root, 'objectives.txt')
    if os.path.exists(objectives):
        with open(objectives) as f:
            for line in f:
                words = line.split()
                if len(words) >= 2:
                    references[words[0]] = float(words[1])
    names = sorted(d for d in os.listdir(args.root) if os.path.exists(os.path.join(args.root, d, 'A.mtx')))
    if args.only:
        wanted = set(args.only.split(','))
        names = [n for n in names if n in wanted]
    if not names:
        print('no problem directories under ' + args.root, file=sys.stderr)
        return 2

    def both(name):
        directory = os.path.join(args.root, name)
        a = run([args.dorvqp, directory, '--time-limit', str(args.time_limit)], args.time_limit + 5)
        b = run([sys.executable, os.path.join(HERE, 'cvxopt_solve.py'), directory], args.time_limit)
        return a, b

    ours, theirs, sizes = [], [], []
    print('%-10s %-18s %10s %-18s %10s %7s' % ('name', 'dorvqp', 'time_s', 'cvxopt', 'time_s', 'ratio'))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for name, (a, b) in zip(names, pool.map(both, names)):
            sizes.append(size_of(os.path.join(args.root, name)))
            ours.append(a)
            theirs.append(b)
            ref = references.get(name)
            tag_a = a['status'] + ('' if solved(a, ref) else '*')
            tag_b = b['status'] + ('' if solved(b, ref) else '*')
            print('%-10s %-18s %10.3f %-18s %10.3f %7.2f' % (name, tag_a, a['time'], tag_b, b['time'],
                                                            b['time'] / max(a['time'], 1e-6)), flush=True)

    def penalised(results, flags):
        return [r['time'] if s else args.time_limit for r, s in zip(results, flags)]
    ours_solved = [solved(r, references.get(n)) for r, n in zip(ours, names)]
    theirs_solved = [solved(r, references.get(n)) for r, n in zip(theirs, names)]
    g_ours = shifted_geometric_mean(penalised(ours, ours_solved), args.shift)
    g_theirs = shifted_geometric_mean(penalised(theirs, theirs_solved), args.shift)
    print('(* = not solved at 1e-9 residuals with the reference objective)')
    print('solved: dorvqp %d/%d, cvxopt %d/%d' % (sum(ours_solved), len(names), sum(theirs_solved), len(names)))
    print('shifted geometric mean time (shift %g s, unsolved at the %g s limit): dorvqp %.4f s, cvxopt %.4f s'
          % (args.shift, args.time_limit, g_ours, g_theirs))
    print('ratio cvxopt/dorvqp: %.2f' % (g_theirs / g_ours))
    if args.csv_prefix or args.profile:
        prefix = args.csv_prefix or os.path.splitext(args.profile)[0]
        write_csv(prefix + '-dorvqp.csv', names, sizes, ours, ours_solved, references)
        write_csv(prefix + '-cvxopt.csv', names, sizes, theirs, theirs_solved, references)
        if args.profile:
            subprocess.run([args.dorvqp, '--plot', args.profile, 'dorvqp=' + prefix + '-dorvqp.csv',
                            'cvxopt=' + prefix + '-cvxopt.csv'], check=False)
    return 0


if __name__ == '__main__':
    sys.exit(main())
