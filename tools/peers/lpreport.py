"""The LP mode's report and CSVs. Times are whole-process wall times
measured by the harness unless said otherwise."""
import math
import os

import qpcheck
import runner

REFERENCE = 'clp-barrier'
SLOWER_THAN_REFERENCE = 2.0
# The allowance for a run past the limit: 5 %.
OVERRUN_SHARE = 0.05
# WebAssembly HiGHS against the same method natively (scipy), on own times.
WASM_PAIRS = (('highs-wasm-ipm', 'scipy-highs-ipm'), ('highs-wasm-simplex', 'scipy-highs-ds'))


def label(folder, name):
    return '%s/%s' % (os.path.basename(os.path.normpath(folder)), name)


def geometric_mean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else math.nan


def write_csv(path, files, outcomes):
    with open(path, 'w') as f:
        f.write('folder,file,expected,reference,status,solved,objective,rel_err,primal_residual,dual_residual,'
                'sign_violation,certificate_size,certificate_residual,certificate_support,time_s,wall_s,killed,'
                'note\n')
        for folder, name, (wanted, reference) in files:
            o = outcomes[(folder, name)]
            error = ('' if reference is None or o.objective is None
                     else '%.3g' % qpcheck.objective_error(o.objective, reference))
            m, c = o.measures, o.farkas
            f.write('%s,%s,%s,%s,%s,%d,%s,%s,%.3g,%.3g,%.3g,%.3g,%.3g,%.3g,%s,%.4f,%d,"%s"\n' % (
                os.path.basename(os.path.normpath(folder)), name, wanted, '' if reference is None else
                '%.11g' % reference, o.status, o.solved, '' if o.objective is None else '%.11g' % o.objective,
                error, m.primal, m.dual, m.sign, c.size, c.residual, c.support,
                '' if o.time_s is None else '%.4f' % o.time_s, o.wall_s, o.killed, o.note.replace('"', "'")))


def charged(o, limit):
    """The time an outcome is charged: its wall time when solved, else the limit."""
    return o.wall_s if o.solved else limit


def folder_table(args, keys, outcomes, list_slow=True):
    solvers = list(outcomes)
    means = {s: runner.shifted_geometric_mean([charged(outcomes[s][k], args.time_limit) for k in keys], args.shift)
             for s in solvers}
    print('%-20s %9s %10s %14s' % ('solver', 'solved', 'sgm_s', 'dorvqp/solver'))
    for s in solvers:
        ratio = means['dorvqp'] / means[s] if 'dorvqp' in means and s != 'dorvqp' else math.nan
        print('%-20s %5d/%-3d %10.4f %14s' % (s, sum(outcomes[s][k].solved for k in keys), len(keys), means[s],
                                               '' if math.isnan(ratio) else '%.3f' % ratio))
    if 'dorvqp' not in outcomes:
        return
    print('plain geometric mean over the files both solved:')
    for s in solvers:
        if s == 'dorvqp':
            continue
        both = [k for k in keys if outcomes['dorvqp'][k].solved and outcomes[s][k].solved]
        ours = geometric_mean([outcomes['dorvqp'][k].wall_s for k in both])
        theirs = geometric_mean([outcomes[s][k].wall_s for k in both])
        print('  %-20s %3d files  dorvqp %.4f s  %s %.4f s  ratio %.3f' % (s, len(both), ours, s, theirs,
                                                                         ours / theirs if both else math.nan))
    if REFERENCE in outcomes and list_slow:
        slow = []
        for k in keys:
            ours, theirs = outcomes['dorvqp'][k], outcomes[REFERENCE][k]
            if theirs.solved and charged(ours, args.time_limit) > SLOWER_THAN_REFERENCE * theirs.wall_s:
                slow.append('%s (%s against %.2f s%s)' % (
                    k[1], '%.2f s' % ours.wall_s if ours.solved else 'unsolved', theirs.wall_s,
                    ', %.1fx' % (ours.wall_s / theirs.wall_s) if ours.solved else ''))
        print('dorvqp above %gx %s: %s' % (SLOWER_THAN_REFERENCE, REFERENCE, ', '.join(slow) or 'none'))


def report(args, files, outcomes):
    print('\nsolved: optimal with the objective within %g of expected.txt; dorvqp\'s answers also checked from its '
          'solution file (residuals and signs at most %g, certificates proved); peers at their status and objective.'
          % (qpcheck.OBJECTIVE_TOLERANCE, qpcheck.RESIDUAL_TOLERANCE))
    print('times: whole-process wall seconds; shifted geometric mean with shift %g s, an unsolved file at the %g s '
          'limit' % (args.shift, args.time_limit))
    folders = list(dict.fromkeys(folder for folder, _, _ in files))
    for folder in folders:
        keys = [(f, n) for f, n, _ in files if f == folder]
        print('\n== %s (%d files)' % (os.path.basename(os.path.normpath(folder)), len(keys)))
        folder_table(args, keys, outcomes)
    keys = [(f, n) for f, n, _ in files]
    if len(folders) > 1:
        print('\n== all folders (%d files)' % len(keys))
        folder_table(args, keys, outcomes, list_slow=False)
    print()
    for solver, by_key in outcomes.items():
        missed = ['%s (%s)' % (label(*k), by_key[k].note or by_key[k].status) for k in keys if not by_key[k].solved]
        print('%s missed %d: %s' % (solver, len(missed), '; '.join(missed) or 'none'))
    for solver, by_key in outcomes.items():
        measured = [(o.measures.primal, k) for k, o in by_key.items() if o.solved and not math.isnan(o.measures.primal)]
        if measured and solver not in ('dorvqp', 'dorvqp-b'):
            above = [v for v, _ in measured if v > qpcheck.RESIDUAL_TOLERANCE]
            worst, where = max(measured)
            print('%s: primal residual of its x measured on %d solved files (not judged): %d above %g, largest '
                  '%.1e (%s)' % (solver, len(measured), len(above), qpcheck.RESIDUAL_TOLERANCE, worst, label(*where)))
    over = [(solver, k, o) for solver, by_key in outcomes.items() for k, o in by_key.items()
            if o.wall_s > args.time_limit]

    def overrun(solver, k, o):
        return '%s %s %.1f s (+%.1f%%%s)' % (solver, label(*k), o.wall_s, 100 * (o.wall_s / args.time_limit - 1),
                                             ', killed' if o.killed else '')
    print('over the %g s limit: %s' % (args.time_limit, '; '.join(overrun(*w) for w in over) or 'none'))
    ours = [w for w in over if w[0].startswith('dorvqp') and w[2].wall_s > (1 + OVERRUN_SHARE) * args.time_limit]
    print('dorvqp runs more than %g%% over the limit: %s'
          % (100 * OVERRUN_SHARE, '; '.join(overrun(*w) for w in ours) or 'none'))
    if 'dorvqp' in outcomes and 'dorvqp-b' in outcomes:
        a, b = outcomes['dorvqp'], outcomes['dorvqp-b']
        changed = ['%s (%s)' % (label(*k), 'gained' if b[k].solved else 'lost') for k in keys
                   if a[k].solved != b[k].solved]
        print('dorvqp-b against dorvqp: %s' % (', '.join(changed) or 'the same files solved'))
    for wasm, native in WASM_PAIRS:
        if wasm in outcomes and native in outcomes:
            both = [k for k in keys if outcomes[wasm][k].solved and outcomes[native][k].solved and
                    outcomes[wasm][k].time_s and outcomes[native][k].time_s]
            own = geometric_mean([outcomes[wasm][k].time_s / outcomes[native][k].time_s for k in both])
            whole = geometric_mean([outcomes[wasm][k].wall_s / outcomes[native][k].wall_s for k in both])
            print('%s / %s over %d files both solved: own times %.2fx, whole processes %.2fx'
                  % (wasm, native, len(both), own, whole))
