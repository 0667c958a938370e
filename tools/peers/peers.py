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

  peers.py lp [ROOT] [--time-limit S] [--jobs N] [--only FILE,...] [--repeat K]
      MPS/QPS files (default ../shared/data/mps) with Clp's barrier, primal
      and dual simplex and with dorvqp; status and objective against
      expected.txt, times and the ratio per file.

The solver paths default to the project's build/release (--dorvqp, --ipopt,
--clp override them); the CSVs go to PREFIX-SOLVER.csv (default ./peers-...)."""
import argparse
import os
import sys

import lprun
import qprun

PROJECT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))


def main():
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument('--dorvqp', default=os.path.join(PROJECT, 'build/release/apps/dorvqp/dorvqp'))
    common.add_argument('--time-limit', type=float, default=120.0)
    common.add_argument('--jobs', type=int, default=1)
    common.add_argument('--only', default='')
    parser = argparse.ArgumentParser(description='dorvqp against peer solvers')
    modes = parser.add_subparsers(dest='mode', required=True)
    qp = modes.add_parser('qp', parents=[common], help='problem directories: dorvqp, Ipopt, CVXOPT')
    qp.add_argument('root', nargs='?', default=os.path.join(PROJECT, '../shared/data/qp'))
    qp.add_argument('--solvers', type=lambda s: s.split(','), default=['dorvqp', 'ipopt', 'cvxopt'])
    qp.add_argument('--ipopt', default=os.path.join(PROJECT, 'build/release/tools/peers/ipopt_qp'))
    qp.add_argument('--dorvqp-b', default='', help='a second dorvqp binary, the solver dorvqp-b')
    qp.add_argument('--shift', type=float, default=1.0)
    qp.add_argument('--slow', type=float, default=30.0, help='list problems above this many seconds')
    qp.add_argument('--csv-prefix', default='peers')
    qp.add_argument('--profile', default='')
    lp = modes.add_parser('lp', parents=[common], help='MPS files: Clp and dorvqp')
    lp.add_argument('root', nargs='?', default=os.path.join(PROJECT, '../shared/data/mps'))
    lp.add_argument('--clp', default='clp')
    lp.add_argument('--repeat', type=int, default=3, help='runs per file and solver, the fastest kept')
    args = parser.parse_args()
    if args.mode == 'qp':
        unknown = set(args.solvers) - set(qprun.SOLVERS)
        if unknown:
            parser.error('unknown solver %s (known: %s)' % (', '.join(sorted(unknown)), ', '.join(qprun.SOLVERS)))
        if 'dorvqp-b' in args.solvers and not args.dorvqp_b:
            parser.error('the solver dorvqp-b needs --dorvqp-b PATH')
        return qprun.run_all(args)
    return lprun.run_all(args)


if __name__ == '__main__':
    sys.exit(main())
