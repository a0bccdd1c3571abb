// SPDX-License-Identifier: Apache-2.0
package consumer;

import java.io.File;
import java.io.InputStream;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import net.orvek.vesk_orla.networkinfo.Vandrel;

/** Run by Surefire as a plain class: each public test method is one case. */
public class ResolvedJarTest {
    private static File resolvedJar() throws Exception {
        return new File(Vandrel.class.getProtectionDomain().getCodeSource().getLocation().toURI());
    }

    public void testMavenResolvedTheBundlesJarWithEveryDllAsInDist() throws Exception {
        File jar = resolvedJar();
        String wanted = "kestrun-" + System.getProperty("kestrun.version") + ".jar";
        if (!jar.getName().equals(wanted)) {
            throw new AssertionError("Vandrel came from " + jar + ", not " + wanted);
        }
        String[][] dlls = {{"windows-x86_64", "Kestrun-win32x86_64.dll"},
            {"windows-x86", "Kestrun-win32x86.dll"},
            {"windows-aarch64", "Kestrun-win32aarch64.dll"}};
        try (JarFile content = new JarFile(jar)) {
            for (String[] dll : dlls) {
                String name = "net/orvek/vesk_orla/networkinfo/natives/" + dll[0] + "/" + dll[1];
                JarEntry entry = content.getJarEntry(name);
                if (entry == null) {
                    throw new AssertionError(jar + " lacks " + name);
                }
                byte[] embedded;
                try (InputStream in = content.getInputStream(entry)) {
                    embedded = readAll(in);
                }
                File dist = new File(System.getProperty("kestrun.dist"), dll[1]);
                if (!Arrays.equals(embedded, Files.readAllBytes(dist.toPath()))) {
                    throw new AssertionError(name + " differs from " + dist);
                }
            }
        }
    }

    public void testLoadExplainsItselfOffWindows() {
        if (System.getProperty("os.name").startsWith("Windows")) {
            Vandrel.load();
            return;
        }
        try {
            Vandrel.load();
            throw new AssertionError("load() succeeded on " + System.getProperty("os.name"));
        } catch (UnsatisfiedLinkError e) {
            if (!e.getMessage().startsWith("Kestrun runs on Windows only")) {
                throw new AssertionError("unexpected message: " + e.getMessage());
            }
        }
    }

    private static byte[] readAll(InputStream in) throws Exception {
        java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
        byte[] buffer = new byte[65536];
        for (int n; (n = in.read(buffer)) > 0;) {
            out.write(buffer, 0, n);
        }
        return out.toByteArray();
    }
}
