// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo.testing;

import java.io.File;
import java.lang.ref.WeakReference;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeSet;

/**
 * Kestrun in several class loaders of one JVM, as web apps in one server
 * get it: three at once, each with its own Vandrel and a library file of
 * its own, then a fourth after one of them is dropped. Prints, after each
 * step, the names of the library files under kestrun.cache.dir that the
 * process has mapped, from /proc/self/maps. The jar is -Dkestrun.hostJar.
 */
public final class ClassLoadersMain {
    private ClassLoadersMain() {
    }

    public static void main(String[] args) throws Exception {
        URL[] jar = {new File(System.getProperty("kestrun.hostJar")).toURI().toURL()};
        String cache = System.getProperty("kestrun.cache.dir");
        List<ClassLoader> loaders = new ArrayList<>();
        for (int i = 0; i < 3; i++) {
            loaders.add(withKestrun(jar));
        }
        TreeSet<String> three = mapped(cache);
        System.out.println("three: " + three);
        WeakReference<ClassLoader> dropped = new WeakReference<>(loaders.remove(1));
        TreeSet<String> left = mapped(cache);
        // Collected, then unloaded by the JVM's cleaner: a bounded wait.
        for (int i = 0; i < 300 && (dropped.get() != null || left.size() == three.size()); i++) {
            System.gc();
            Thread.sleep(50);
            left = mapped(cache);
        }
        System.out.println("after drop: " + left);
        loaders.add(withKestrun(jar));
        System.out.println("four: " + mapped(cache));
    }

    /** A loader of its own for the jar, whose Vandrel.load() and first call have run. */
    private static ClassLoader withKestrun(URL[] jar) throws Exception {
        ClassLoader loader = new URLClassLoader(jar, ClassLoader.getSystemClassLoader().getParent());
        Class<?> vandrel = Class.forName("net.orvek.vesk_orla.networkinfo.Vandrel", true, loader);
        vandrel.getMethod("load").invoke(null);
        vandrel.getMethod("getCommonAppdataDir").invoke(null);
        return loader;
    }

    private static TreeSet<String> mapped(String folder) throws Exception {
        TreeSet<String> files = new TreeSet<>();
        for (String line : Files.readAllLines(Paths.get("/proc/self/maps"),
                StandardCharsets.ISO_8859_1)) {
            int at = line.indexOf(folder);
            if (at >= 0) {
                files.add(Paths.get(line.substring(at)).getFileName().toString());
            }
        }
        return files;
    }
}
