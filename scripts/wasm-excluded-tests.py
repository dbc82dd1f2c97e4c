#!/usr/bin/env python3
"""Prints the GoogleTest filter patterns (joined by ':') of the tests in one
test source file whose bodies run a child process (twtest::RunInChild or
StartInChild) or start a thread: what a WebAssembly build of the suite, which
has neither, cannot run. Test bodies are taken from their TEST line to the
first line that is a lone '}'."""
import re
import sys

HEAD = re.compile(r'^(TEST|TEST_F|TEST_P|TYPED_TEST)\((\w+),\s*(\w+)\)')


def patterns(text):
    found = []
    lines = text.split('\n')
    i = 0
    while i < len(lines):
        m = HEAD.match(lines[i])
        if not m:
            i += 1
            continue
        kind, suite, name = m.groups()
        j = i + 1
        while j < len(lines) and lines[j] != '}':
            j += 1
        body = '\n'.join(lines[i:j])
        if any(word in body for word in ('RunInChild', 'StartInChild', 'std::thread')):
            if kind == 'TYPED_TEST':
                found.append(f'{suite}/*.{name}')
            elif kind == 'TEST_P':
                found.append(f'*/{suite}.{name}/*')
            else:
                found.append(f'{suite}.{name}')
        i = j
    return found


if __name__ == '__main__':
    with open(sys.argv[1], encoding='utf-8') as source:
        print(':'.join(patterns(source.read())))
