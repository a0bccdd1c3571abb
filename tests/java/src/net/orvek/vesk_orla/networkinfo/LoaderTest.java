package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;

import org.junit.jupiter.api.Test;

class LoaderTest {
    @Test
    void picksTheBuildForTheVirtualMachine() {
        assertEquals("Kestrun-win32x86_64", Vandrel.libraryFor("amd64"));
        assertEquals("Kestrun-win32x86_64", Vandrel.libraryFor("x86_64"));
        assertEquals("Kestrun-win32x86", Vandrel.libraryFor("x86"));
        assertEquals("Kestrun-win32x86", Vandrel.libraryFor("i686"));
        assertEquals("Kestrun-win32aarch64", Vandrel.libraryFor("aarch64"));
        assertEquals("Kestrun-win32aarch64", Vandrel.libraryFor("ARM64"));
        assertNull(Vandrel.libraryFor("arm"));
    }
}
