// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

/**
 * SHA-256 (FIPS 180-4), for the library on every start. MessageDigest's first use in a fresh JVM
 * costs 25 to 32 ms of CPU, setting up providers and running interpreted; this, about 3 ms.
 */
final class Sha256 {
    private static final int[] K = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};

    private final int[] h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f,
        0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    private final int[] w = new int[64];
    private final int[] s = new int[8];
    private final byte[] block = new byte[64];
    private int buffered;
    private long length;

    void update(byte[] bytes, int offset, int count) {
        length += count;
        int end = offset + count;
        while (offset < end) {
            if (buffered == 0 && end - offset >= 64) {
                compress(bytes, offset);
                offset += 64;
                continue;
            }
            int n = Math.min(64 - buffered, end - offset);
            System.arraycopy(bytes, offset, block, buffered, n);
            buffered += n;
            offset += n;
            if (buffered == 64) {
                compress(block, 0);
                buffered = 0;
            }
        }
    }

    /** SHA-256 of a file as 64 lower-case hex digits. */
    static String ofFile(java.io.File file) throws java.io.IOException {
        try (java.io.InputStream in = new java.io.FileInputStream(file)) {
            return of(in);
        }
    }

    /** SHA-256 of what remains in {@code in} as 64 lower-case hex digits; leaves it open. */
    static String of(java.io.InputStream in) throws java.io.IOException {
        Sha256 digest = new Sha256();
        byte[] buffer = new byte[65536];
        for (int n; (n = in.read(buffer)) > 0;) {
            digest.update(buffer, 0, n);
        }
        return digest.hex();
    }

    /** The digest as 64 lower-case hex digits; the object is used up. */
    String hex() {
        long bits = length * 8;
        byte[] pad = new byte[(buffered < 56 ? 64 : 128) - buffered];
        pad[0] = (byte) 0x80;
        for (int i = 0; i < 8; i++) {
            pad[pad.length - 1 - i] = (byte) (bits >>> (8 * i));
        }
        update(pad, 0, pad.length);
        StringBuilder s = new StringBuilder(64);
        for (int word : h) {
            s.append(Long.toHexString(word & 0xffffffffL | 1L << 32).substring(1));
        }
        return s.toString();
    }

    // Rounds come four a call: a small method called often is compiled within the first blocks
    // of a fresh JVM, a big one would stay interpreted (one, two and eight were slower). Rotations
    // are written out: each Integer.rotateRight is a call in the interpreter.
    private void compress(byte[] b, int off) {
        int[] w = this.w;
        words(b, off, w);
        for (int t = 16; t < 64; t += 8) {
            schedule(w, t);
        }
        int[] s = this.s;
        System.arraycopy(h, 0, s, 0, 8);
        for (int t = 0; t < 64; t += 4) {
            fourRounds(s, w, K, t);
        }
        for (int i = 0; i < 8; i++) {
            h[i] += s[i];
        }
    }

    private static void words(byte[] b, int off, int[] w) {
        for (int t = 0; t < 16; t++, off += 4) {
            w[t] = (b[off] << 24) | ((b[off + 1] & 255) << 16) | ((b[off + 2] & 255) << 8)
                    | (b[off + 3] & 255);
        }
    }

    private static void schedule(int[] w, int t) {
        for (int end = t + 8; t < end; t++) {
            int x = w[t - 15], y = w[t - 2];
            w[t] = w[t - 16] + w[t - 7]
                    + (((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3))
                    + (((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10));
        }
    }

    /** Rounds t to t + 3 on the working variables in {@code s}, whose names shift by four. */
    private static void fourRounds(int[] s, int[] w, int[] k, int t) {
        int a = s[0], b = s[1], c = s[2], d = s[3], e = s[4], f = s[5], g = s[6], h = s[7];
        h += (((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7)))
                + ((e & f) ^ (~e & g)) + k[t] + w[t];
        d += h;
        h += (((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10)))
                + ((a & b) ^ (a & c) ^ (b & c));
        g += (((d >>> 6) | (d << 26)) ^ ((d >>> 11) | (d << 21)) ^ ((d >>> 25) | (d << 7)))
                + ((d & e) ^ (~d & f)) + k[t + 1] + w[t + 1];
        c += g;
        g += (((h >>> 2) | (h << 30)) ^ ((h >>> 13) | (h << 19)) ^ ((h >>> 22) | (h << 10)))
                + ((h & a) ^ (h & b) ^ (a & b));
        f += (((c >>> 6) | (c << 26)) ^ ((c >>> 11) | (c << 21)) ^ ((c >>> 25) | (c << 7)))
                + ((c & d) ^ (~c & e)) + k[t + 2] + w[t + 2];
        b += f;
        f += (((g >>> 2) | (g << 30)) ^ ((g >>> 13) | (g << 19)) ^ ((g >>> 22) | (g << 10)))
                + ((g & h) ^ (g & a) ^ (h & a));
        e += (((b >>> 6) | (b << 26)) ^ ((b >>> 11) | (b << 21)) ^ ((b >>> 25) | (b << 7)))
                + ((b & c) ^ (~b & d)) + k[t + 3] + w[t + 3];
        a += e;
        e += (((f >>> 2) | (f << 30)) ^ ((f >>> 13) | (f << 19)) ^ ((f >>> 22) | (f << 10)))
                + ((f & g) ^ (f & h) ^ (g & h));
        s[0] = e; s[1] = f; s[2] = g; s[3] = h; s[4] = a; s[5] = b; s[6] = c; s[7] = d;
    }
}
