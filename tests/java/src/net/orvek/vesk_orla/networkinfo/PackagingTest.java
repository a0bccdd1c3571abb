// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.InputStream;
import java.lang.reflect.Field;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.Scanner;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import org.junit.jupiter.api.Test;

/** What the jar carries besides classes, checked against its sources. */
class PackagingTest {
    private static String resource(String name) {
        InputStream in = Vandrel.class.getResourceAsStream(name);
        assertNotNull(in, name);
        try (Scanner s = new Scanner(in, "UTF-8")) {
            return s.useDelimiter("\\A").next();
        }
    }

    /** Class name to its fields as "name signature", in order. */
    private static Map<String, List<String>> bridgeTables() throws Exception {
        String source = new String(Files.readAllBytes(Paths.get(
                System.getProperty("kestrun.sourceDir", ""), "bridge", "drive_methods.cpp")),
                StandardCharsets.UTF_8);
        Map<String, List<String>> classes = new LinkedHashMap<>();
        Matcher use = Pattern.compile("lookupFields\\(env, \"([^\"]+)\", (\\w+),").matcher(source);
        while (use.find()) {
            Matcher table = Pattern.compile("JavaField " + use.group(2) + "\\[\\] = \\{(.*?)\\};",
                    Pattern.DOTALL).matcher(source);
            assertTrue(table.find(), use.group(2));
            List<String> fields = new ArrayList<>();
            Matcher f = Pattern.compile("\\{\"(\\w+)\", \"([^\"]+)\"\\}").matcher(table.group(1));
            while (f.find()) {
                fields.add(f.group(1) + " " + f.group(2));
            }
            classes.put(use.group(1).replace('/', '.'), fields);
        }
        assertEquals(2, classes.size(), "result classes in the bridge");
        return classes;
    }

    private static String signature(Class<?> type) {
        return type == int.class ? "I" : type == boolean.class ? "Z" : type == long.class ? "J"
                : "L" + type.getName().replace('.', '/') + ";";
    }

    @Test
    void nativeImageMetadataNamesEveryFieldTheBridgeLooksUp() throws Exception {
        String json = resource("/META-INF/native-image/net.orvek.vesk_orla/kestrun/"
                + "reachability-metadata.json");
        Map<String, List<String>> registered = new LinkedHashMap<>();
        Matcher type = Pattern.compile("\"type\": \"([^\"]+)\",\\s*\"fields\": \\[([^\\]]*)\\]")
                .matcher(json);
        while (type.find()) {
            List<String> fields = new ArrayList<>();
            Matcher f = Pattern.compile("\"name\": \"(\\w+)\"").matcher(type.group(2));
            while (f.find()) {
                Field field = Class.forName(type.group(1)).getField(f.group(1));
                fields.add(f.group(1) + " " + signature(field.getType()));
            }
            registered.put(type.group(1), fields);
        }
        assertEquals(bridgeTables(), registered);

        String[] index = NativeIndex.entries();
        assertFalse(index.length == 0);
        for (int i = 0; i < index.length; i += 3) {
            String path = "net/orvek/vesk_orla/networkinfo/natives/" + index[i] + "/"
                    + index[i + 2];
            assertTrue(json.contains("{\"glob\": \"" + path + "\"}"), path);
        }
        assertTrue(json.contains("natives/index.properties\"}"));
    }

    /** The loader reads the generated class; tools read the file. They must agree. */
    @Test
    void indexClassAgreesWithIndexFile() throws Exception {
        Properties file = new Properties();
        try (InputStream in = Vandrel.class.getResourceAsStream(NativeLoader.INDEX)) {
            file.load(in);
        }
        Properties fromClass = new Properties();
        fromClass.setProperty("version", NativeIndex.version());
        String[] index = NativeIndex.entries();
        for (int i = 0; i < index.length; i += 3) {
            fromClass.setProperty(index[i], index[i + 1] + " " + index[i + 2]);
        }
        assertEquals(file, fromClass);
    }
}
