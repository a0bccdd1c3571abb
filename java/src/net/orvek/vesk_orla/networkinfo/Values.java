// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

/** Small helpers shared by the value classes and the diagnostics. */
final class Values {
    private Values() {
    }

    /** The library may leave a field unset when a string could not be made. */
    static String text(String value) {
        return value == null ? "" : value;
    }

    /** {@code text} in double quotes, with quotes, backslashes and controls escaped. */
    static String quote(String text) {
        return quote(text, false);
    }

    /** As {@link #quote(String)}, escaping also everything above 0x7E when {@code asciiOnly}. */
    static String quote(String text, boolean asciiOnly) {
        StringBuilder out = new StringBuilder(text.length() + 2).append('"');
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (c == '"' || c == '\\') {
                out.append('\\').append(c);
            } else if (c < 0x20 || c == 0x7F || asciiOnly && c > 0x7E) {
                out.append("\\u").append(hex(c, 4).toLowerCase(java.util.Locale.ROOT));
            } else {
                out.append(c);
            }
        }
        return out.append('"').toString();
    }

    /** {@code value} as {@code digits} upper-case hex digits. */
    static String hex(long value, int digits) {
        char[] out = new char[digits];
        for (int i = digits - 1; i >= 0; i--, value >>>= 4) {
            out[i] = Character.toUpperCase(Character.forDigit((int) (value & 15), 16));
        }
        return new String(out);
    }
}
