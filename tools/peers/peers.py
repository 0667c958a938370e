#!/usr/bin/python3
"""dorvqp against peer solvers in one run, each solve in its own process with
a time limit, --jobs N of them at once.

  peers.py qp [ROOT] [--solvers dorvqp,ipopt,cvxopt] [--time-limit S] [--jobs N]
              [--only NAME,...] [--csv-prefix PREFIX] [--profile OUT.png] [--slow S]
      Problem directories (default ../shared/data/qp). Every solver writes
      dorvqp's solution file and qpcheck measures it on the original data:
      solved = residuals at most 1e-9 and the objective within 1e-6 of
      objectives.txt, within the limit. Prints solved counts, the shifted
      geometric mean of the times (an unsolved problem at the limit) with the
      ratios dorvqp/peer, problems above --slow seconds and the misses, and
      writes PREFIX-SOLVER.csv per solver. --solvers dorvqp,dorvqp-b with
      --dorvqp-b PATH measures a change: a second dorvqp binary under the same
      check, and the problems one of them solves and the other does not.

  peers.py lp [FOLDER ...] [--folders A,B] [--solvers S,...] [--time-limit S] [--jobs N]
              [--only FILE,...] [--csv-prefix PREFIX] [--dorvqp-b PATH]
      MPS/QPS files of folders with an expected.txt (default the three
      folders of ../shared/data/lp and ../shared/data/mps), each solve in its
      own process with one thread, the limit (default 300 s) passed to the
      solver and enforced (killed past it by a margin). Solvers: dorvqp,
      Clp (barrier, dual simplex; primal simplex on request), GLPK
      (simplex, interior), HiGHS as WebAssembly (npm, installed into
      tools/peers/node on first use) and natively (scipy's linprog). dorvqp's answers are checked
      from its solution file against the harness's own MPS reader
      (mpsfile), the peers' by status and objective. Prints per folder the
      solved counts, shifted geometric means, ratios and the files where
      dorvqp takes more than twice Clp's barrier, then the misses with
      their reasons, the runs over the limit and the WebAssembly penalty;
      writes PREFIX-SOLVER.csv per solver.

The solver paths default to the project's build/release (--dorvqp, --ipopt)
and the PATH (--clp, --glpsol, --node); the CSVs go to PREFIX-SOLVER.csv
(default ./peers-...)."""
import argparse
import os
import sys

import lprun
import lpsolvers
import qprun
import runner

PROJECT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def solver_list(text):
    return [s for s in text.split(',') if s]


def main():
    data = os.path.join(PROJECT, '../shared/data')
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument('--dorvqp', default=os.path.join(PROJECT, 'build/release/apps/dorvqp/dorvqp'))
    common.add_argument('--dorvqp-b', default='', help='a second dorvqp binary, the solver dorvqp-b')
    common.add_argument('--jobs', type=int, default=1)
    common.add_argument('--only', default='')
    common.add_argument('--shift', type=float, default=1.0)
    common.add_argument('--csv-prefix', default='peers')
    parser = argparse.ArgumentParser(description='dorvqp against peer solvers')
    modes = parser.add_subparsers(dest='mode', required=True)
    qp = modes.add_parser('qp', parents=[common], help='problem directories: dorvqp, Ipopt, CVXOPT')
    qp.add_argument('root', nargs='?', default=os.path.join(data, 'qp'))
    qp.add_argument('--solvers', type=solver_list, default=['dorvqp', 'ipopt', 'cvxopt'])
    qp.add_argument('--time-limit', type=float, default=120.0)
    qp.add_argument('--ipopt', default=os.path.join(PROJECT, 'build/release/tools/peers/ipopt_qp'))
    qp.add_argument('--slow', type=float, default=30.0, help='list problems above this many seconds')
    qp.add_argument('--profile', default='')
    lp = modes.add_parser('lp', parents=[common], help='MPS files: dorvqp, Clp, GLPK, HiGHS')
    lp.add_argument('folders', nargs='*', help='folders with an expected.txt')
    lp.add_argument('--folders', dest='folder_list', type=solver_list, default=[])
    lp.add_argument('--solvers', type=solver_list, default=list(lpsolvers.DEFAULT))
    lp.add_argument('--time-limit', type=float, default=300.0)
    lp.add_argument('--clp', default='clp')
    lp.add_argument('--glpsol', default='glpsol')
    lp.add_argument('--node', default='node')
    args = parser.parse_args()
    known = qprun.SOLVERS if args.mode == 'qp' else lpsolvers.KNOWN
    unknown = set(args.solvers) - set(known)
    if unknown:
        parser.error('unknown solver %s (known: %s)' % (', '.join(sorted(unknown)), ', '.join(known)))
    if 'dorvqp-b' in args.solvers and not args.dorvqp_b:
        parser.error('the solver dorvqp-b needs --dorvqp-b PATH')
    if args.mode == 'qp':
        return qprun.run_all(args)
    args.folders = (args.folders + args.folder_list or
                    [os.path.join(data, 'lp', f) for f in ('netlib', 'infeas', 'kennington')] + [os.path.join(data, 'mps')])
    missing = [f for f in args.folders if not os.path.exists(os.path.join(f, 'expected.txt'))]
    if missing:
        parser.error('no expected.txt in %s' % ', '.join(missing))
    return lprun.run_all(args)


if __name__ == '__main__':
    try:
        sys.exit(main())
    except KeyboardInterrupt:
        runner.stop_all()
        os._exit(130)
