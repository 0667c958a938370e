#!/usr/bin/python3
"""Two dorvqp binaries on the same problems, their verbose logs and solution
files compared line for line: a change meant to keep the behaviour must
leave both as they were.

  compare-logs.py NEW [--base OLD] [--sets DIR,...] [--only NAME,...]
                  [--time-limit S] [--jobs N] [--keep DIR]

Every problem directory and every other file in each DIR (default
../shared/data/qp and ../shared/data/mps from the project root; objectives.txt,
expected.txt and README files are not problems) is solved by both binaries
with -v, --time-limit S (default 60) and --solution. The time fields
(time_s= of the final line and of the solution file) are left out; the
exit codes, stdout, stderr and solution files must then be the same. A run
that a time limit ends can stop at another iteration in the other binary:
there only the lines before the first difference are compared and the
problem is listed as cut by the limit. Prints one line per problem that
differs (its first differing line from each binary) and a summary; exits 1
when any problem differs. OLD defaults to /work/base/build/release's
binary. --jobs counts processes (each problem runs both binaries side by
side). --keep DIR keeps each run's outputs there."""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROJECT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
NOT_PROBLEMS = {'objectives.txt', 'expected.txt', 'README.md'}
TIME_FIELD = re.compile(r'time_s[= ]\S+')
# The presolve line's own time: "... in 0.012 s, 2 rounds".
PRESOLVE_TIME = re.compile(r' in \d+\.\d+ s(?=, \d+ rounds?$)')
# A solver that honours the limit itself gets this long before it is killed.
GRACE_S = 30.0


def problems(directory):
    return [os.path.join(directory, name) for name in sorted(os.listdir(directory)) if name not in NOT_PROBLEMS]


def without_times(text):
    return [PRESOLVE_TIME.sub(' in time_s', TIME_FIELD.sub('time_s', line)) for line in text.splitlines()]


def run(binary, problem, limit_s, out_dir):
    """The run's exit code and its outputs as lists of lines, time fields out."""
    solution = os.path.join(out_dir, 'solution.txt')
    command = [binary, problem, '-v', '--time-limit', str(limit_s), '--solution', solution]
    env = dict(os.environ, OPENBLAS_NUM_THREADS='1', OMP_NUM_THREADS='1')
    try:
        done = subprocess.run(command, capture_output=True, text=True, env=env, timeout=limit_s + GRACE_S)
        code, stdout, stderr = done.returncode, done.stdout, done.stderr
    except subprocess.TimeoutExpired:
        code, stdout, stderr = 'killed', '', ''
    for name, text in (('stdout.txt', stdout), ('stderr.txt', stderr)):
        with open(os.path.join(out_dir, name), 'w') as f:
            f.write(text)
    solution_text = open(solution).read() if os.path.exists(solution) else ''
    return {'exit': [str(code)], 'stdout': without_times(stdout), 'stderr': without_times(stderr),
            'solution': without_times(solution_text)}


def first_difference(a, b):
    """Index of the first line where a and b differ, None when equal."""
    for k in range(max(len(a), len(b))):
        if k >= len(a) or k >= len(b) or a[k] != b[k]:
            return k
    return None


def compare(problem, new, base, limit_s, keep):
    out = tempfile.mkdtemp(prefix='compare-logs-')
    try:
        name = os.path.basename(problem.rstrip('/'))
        dirs = {}
        for label in ('new', 'base'):
            dirs[label] = os.path.join(out, label)
            os.makedirs(dirs[label])
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            futures = {label: pool.submit(run, binary, problem, limit_s, dirs[label])
                       for label, binary in (('new', new), ('base', base))}
            runs = {label: f.result() for label, f in futures.items()}
        if keep:
            target = os.path.join(keep, name)
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(out, target)
        cut = any('status=time_limit' in line for r in runs.values() for line in r['stdout'])
        for part in ('stdout', 'stderr', 'exit', 'solution'):
            a, b = runs['new'][part], runs['base'][part]
            k = first_difference(a, b)
            if k is None:
                continue
            line = lambda v: v[k] if k < len(v) else '(none)'
            detail = '%s line %d of %d and %d:\n    new:  %s\n    base: %s' % (part, k + 1, len(a), len(b),
                                                                         line(a), line(b))
            return name, 'cut' if cut else 'differs', detail
        return name, 'same', ''
    finally:
        shutil.rmtree(out, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('new')
    parser.add_argument('--base', default='/work/base/build/release/apps/dorvqp/dorvqp')
    parser.add_argument('--sets', default='../shared/data/qp,../shared/data/mps')
    parser.add_argument('--only', default='')
    parser.add_argument('--time-limit', type=float, default=60.0)
    parser.add_argument('--jobs', type=int, default=4)
    parser.add_argument('--keep', default='')
    args = parser.parse_args()
    only = set(filter(None, args.only.split(',')))
    todo = []
    for directory in args.sets.split(','):
        directory = directory if os.path.isabs(directory) else os.path.join(PROJECT, directory)
        todo += [p for p in problems(directory) if not only or os.path.basename(p) in only]
    new, base = os.path.abspath(args.new), os.path.abspath(args.base)
    counts = {'same': 0, 'cut': 0, 'differs': 0}
    with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs // 2)) as pool:
        for name, verdict, detail in pool.map(lambda p: compare(p, new, base, args.time_limit, args.keep), todo):
            counts[verdict] += 1
            if verdict != 'same':
                print('%-16s %s: %s' % (name, verdict, detail), flush=True)
    print('%d problems: %d the same, %d the same until a time limit cut them, %d differ' %
          (len(todo), counts['same'], counts['cut'], counts['differs']))
    return 1 if counts['differs'] else 0


if __name__ == '__main__':
    sys.exit(main())
