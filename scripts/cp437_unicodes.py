#!/usr/bin/env python3
# The Unicode characters of code page 437's 256 glyphs, as the display's table holds them
# (src/platform/shared/vt/cp437.cpp), written as pyftsubset's --unicodes list: U+0020,U+263A,...
import re
import sys

source = open(sys.argv[1], encoding='utf-8').read()
table = source[source.index('kGlyphs = {'):source.index('};', source.index('kGlyphs = {'))]
glyphs = []
for escape, plain in re.findall(r"U'(?:\\u([0-9A-Fa-f]{4})|(\\.|[^\\']))'", table):
    glyphs.append(int(escape, 16) if escape else ord(plain[-1]))
if len(glyphs) != 256:
    sys.exit(f'{sys.argv[1]}: {len(glyphs)} glyphs in the table, not 256')
print(','.join(f'U+{code:04X}' for code in sorted(set(glyphs))))
