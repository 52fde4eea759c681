import sys, zlib, struct
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
def write(path, w, h, rgb, border=True):
    r, g, b = rgb
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            if border and (x < 2 or y < 2 or x >= w - 2 or y >= h - 2): row += bytes([255, 255, 255])
            else: row += bytes([r, g, b])
        rows.append(bytes(row))
    data = zlib.compress(b''.join(rows))
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', data) + chunk(b'IEND', b''))
def mask(path, w, h):
    rowbytes = (w + 7) // 8
    raw = b''.join(b'\x00' + b'\xff' * rowbytes for _ in range(h))
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 1, 0, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
if __name__ == '__main__':
    p, size, col = sys.argv[1], sys.argv[2], sys.argv[3]
    w, h = map(int, size.split('x'))
    if col == 'mask': mask(p, w, h)
    else: write(p, w, h, tuple(int(col[i:i+2], 16) for i in (1, 3, 5)))
