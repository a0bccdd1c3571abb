// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import net.orvek.vesk_orla.networkinfo.testing.StandIn;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.extension.ExtendWith;

/**
 * Loads the host library (bridge plus stand-in) named by the system property
 * kestrun.library, starts every test from an empty script and checks that no
 * device handle outlives a test. Every subclass scripts the stand-in, so on
 * Windows, where the library is a real DLL, the whole class is skipped
 * before any of this runs.
 */
@ExtendWith(Target.StandInOnly.class)
abstract class NativeTest {
    static final String LIBRARY = System.getProperty("kestrun.library");

    @BeforeAll
    static void loadLibrary() {
        assertNotNull(LIBRARY, "-Dkestrun.library=<absolute path of the host library>");
        Vandrel.load(LIBRARY);
    }

    @BeforeEach
    void resetStandIn() {
        StandIn.reset();
    }

    @AfterEach
    void noHandleLeftOpen() {
        assertEquals(0, StandIn.openHandles(), "open device handles");
    }
}
