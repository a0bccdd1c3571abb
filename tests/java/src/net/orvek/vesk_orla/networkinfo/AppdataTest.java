// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import net.orvek.vesk_orla.networkinfo.testing.StandIn;
import org.junit.jupiter.api.Test;

class AppdataTest extends NativeTest {
    @Test
    void returnsThePlatformPath() {
        StandIn.setCommonAppdata(StandIn.S_OK, "C:\\ProgramData");
        assertEquals("C:\\ProgramData", Vandrel.getCommonAppdataDir());
    }

    @Test
    void nonAsciiPathArrivesUnchanged() {
        // Accents, CJK and a character outside the BMP (a surrogate pair).
        String path = "C:\\ProgramData\\Donn\u00e9es\\\u65e5\u672c\\\ud83d\ude00";
        StandIn.setCommonAppdata(StandIn.S_OK, path);

        String answer = Vandrel.getCommonAppdataDir();
        assertEquals(path, answer);
        assertEquals(path.length(), answer.length());
    }

    @Test
    void onlySOkCountsAsSuccess() {
        StandIn.setCommonAppdata(StandIn.S_FALSE, "C:\\ProgramData");
        assertNull(Vandrel.getCommonAppdataDir());
        StandIn.setCommonAppdata(StandIn.E_FAIL, "C:\\ProgramData");
        assertNull(Vandrel.getCommonAppdataDir());
    }
}
