#!/usr/bin/env python3
# Our own monitor for a 4 KB ROM seen at 8000h: ends the boot mapping, clears
# the screen, copies the key scanner to 4000h (logging each key-down, column
# with Shift in bit 7 and the row bits, into the screen from C800h on; the
# count at 5FFFh) and runs it.  make-rom.py SCANNER.inc OUT.rom
import re, sys

scanner = [int(v, 16) for v in re.findall(r'0x([0-9A-Fa-f]{2})\b',
           '\n'.join(l.split('//')[0] for l in open(sys.argv[1])))]
assert len(scanner) == 0x74 and scanner[0x3D:0x40] == [0x70, 0x23, 0x71] and scanner[0x41:0x44] == [0x32, 0xFF, 0x5F]
# Each key into a place of its own that shows: 16 keys on every other
# pixel row from C800h, two bytes each, bit 5 set in both so that every key
# is seen: column rotated left (Shift in bit 0), then the row bits.
scanner[0x3D:0x40] = [0xCD, 0x74, 0x40]      # CALL 4074h (was MOV M,B; INX H; MOV M,C)
# Busy as a monitor scrolling a line: 300 ms after every 32nd key.
scanner[0x41:0x44] = [0xCD, 0x99, 0x40]      # CALL 4099h (was STA 5FFFh)
scanner += [
    0xF5,                                    # 4074 PUSH PSW
    0x7B, 0xE6, 0x0F, 0x07, 0x6F,            # MOV A,E; ANI 0Fh; RLC; MOV L,A
    0x7B, 0xE6, 0x10, 0x07, 0x07, 0x07, 0xB5, 0x6F,  # MOV A,E; ANI 10h; RLC x3; ORA L; MOV L,A
    0x7B, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0xE6, 0x07, 0xC6, 0xC8, 0x67,  # H = C8h + E/32
    0x78, 0x07, 0xF6, 0x20, 0x77, 0x23,      # MOV A,B; RLC; ORI 20h; MOV M,A; INX H
    0x79, 0xF6, 0x20, 0x77,                  # MOV A,C; ORI 20h; MOV M,A
    0xF1, 0xC9,                              # POP PSW; RET
    0x32, 0xFF, 0x5F,                        # 4099 STA 5FFFh
    0xE6, 0x1F, 0xC0,                        # ANI 1Fh; RNZ
    0x11, 0x00, 0x64,                        # LXI D,25600
    0x1B, 0x7A, 0xB3,                        # DCX D; MOV A,D; ORA E
    0xC2, 0xA2, 0x40,                        # JNZ 40A2h
    0xC9,                                    # RET
]
assert len(scanner) == 0xA9
p = []
def put(*b): p.extend(b)
put(0xC3, 0x03, 0x80)              # JMP 8003h
put(0x31, 0x00, 0x70)              # LXI SP,7000h
put(0xD3, 0x84)                    # OUT 84h: boot mapping ends
put(0x21, 0x00, 0xC0)              # LXI H,C000h
clear = 0x8000 + len(p)
put(0x36, 0x00, 0x23, 0x7C, 0xB5)  # MVI M,0; INX H; MOV A,H; ORA L
put(0xC2, clear & 0xFF, clear >> 8)
src = 0x8000 + len(p) + 19
put(0x21, src & 0xFF, src >> 8)    # LXI H,src
put(0x11, 0x00, 0x40)              # LXI D,4000h
put(0x06, len(scanner))            # MVI B,len
copy = 0x8000 + len(p)
put(0x7E, 0x12, 0x23, 0x13, 0x05)  # MOV A,M; STAX D; INX H; INX D; DCR B
put(0xC2, copy & 0xFF, copy >> 8)
put(0xC3, 0x00, 0x40)              # JMP 4000h
assert 0x8000 + len(p) == src
p.extend(scanner)
p.extend([0] * (4096 - len(p)))
open(sys.argv[2], 'wb').write(bytes(p))
