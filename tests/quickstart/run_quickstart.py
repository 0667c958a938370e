#!/usr/bin/python3
"""Runs the README's quick start as a reader would: in a scratch folder that
sees the project's include/ and data/ and the build as build/release, every
file the text says to save is saved, every ```sh block runs line by line
(each must exit 0), and a ```text block after it must be what the last
command printed, line for line in order (time_s fields aside; a command may
print more lines around them).

  run_quickstart.py PROJECT_ROOT BUILD_DIR"""
import os
import re
import subprocess
import sys
import tempfile

TIME = re.compile(r'time_s=\S+')
SAVE = re.compile(r'save this as `([^`]+)`')
BLOCK = re.compile(r'^```(\w+)\n(.*?)^```\n', re.S | re.M)


def quick_start(readme):
    """The Quick start section's blocks: (kind, text, the prose before it)."""
    text = open(readme).read()
    start = text.index('\n## Quick start\n')
    end = text.find('\n## ', start + 1)
    section = text[start:end if end >= 0 else len(text)]
    blocks, last = [], 0
    for found in BLOCK.finditer(section):
        blocks.append((found.group(1), found.group(2), section[last:found.start()]))
        last = found.end()
    return blocks


def shown_in(expected, printed):
    """Whether the expected lines appear in the printed ones, in order."""
    lines = iter(TIME.sub('time_s', line) for line in printed.splitlines())
    return all(any(line == want for line in lines) for want in (TIME.sub('time_s', w) for w in expected.splitlines()))


def main():
    root, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    blocks = quick_start(os.path.join(root, 'README.md'))
    if not any(kind == 'sh' for kind, _, _ in blocks):
        print('the README has no quick start commands')
        return 1
    with tempfile.TemporaryDirectory(prefix='quickstart-') as scratch:
        for name, target in (('include', os.path.join(root, 'include')), ('data', os.path.join(root, 'data'))):
            os.symlink(target, os.path.join(scratch, name))
        os.makedirs(os.path.join(scratch, 'build'))
        os.symlink(build, os.path.join(scratch, 'build', 'release'))
        printed = None
        for kind, text, before in blocks:
            saved = SAVE.findall(before)
            if saved:
                with open(os.path.join(scratch, saved[-1]), 'w') as f:
                    f.write(text)
            elif kind == 'sh':
                for command in filter(None, (line.strip() for line in text.splitlines())):
                    done = subprocess.run(['bash', '-c', command], cwd=scratch, capture_output=True, text=True)
                    printed = done.stdout
                    if done.returncode != 0:
                        print('%s: exit %d\n%s%s' % (command, done.returncode, done.stdout, done.stderr))
                        return 1
            elif kind == 'text':
                if printed is None or not shown_in(text, printed):
                    print('the README shows\n%s\nbut the command printed\n%s' % (text, printed))
                    return 1
    print('%d blocks of the quick start run as shown' % len(blocks))
    return 0


if __name__ == '__main__':
    sys.exit(main())
