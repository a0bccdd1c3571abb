package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.InputStream;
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

    /**
     * Class name to its fields as "name signature", in order, from every
     * bridge source. A lookup made any other way than through the field
     * tables fails here, as the metadata would not cover it.
     */
    private static Map<String, List<String>> bridgeTables() throws Exception {
        StringBuilder all = new StringBuilder();
        File[] sources = new File(System.getProperty("kestrun.sourceDir", ""), "bridge")
                .listFiles((folder, name) -> name.endsWith(".cpp"));
        assertNotNull(sources, "-Dkestrun.sourceDir=<the source tree>");
        for (File source : sources) {
            all.append(new String(Files.readAllBytes(source.toPath()), StandardCharsets.UTF_8));
        }
        String source = all.toString();
        for (String call : new String[] {"GetMethodID", "GetStaticMethodID", "GetStaticFieldID",
            "NewObject", "AllocObject", "ThrowNew", "RegisterNatives"}) {
            assertFalse(source.contains(call + "("), "the bridge calls " + call
                    + ": register what it reaches in the native-image metadata, then here");
        }
        for (String call : new String[] {"FindClass(", "GetFieldID("}) {
            assertEquals(source.indexOf(call), source.lastIndexOf(call),
                    "only lookupFields may call " + call);
        }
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
        Matcher named = Pattern.compile("\"(net/orvek/[^\"]+)\"").matcher(source);
        while (named.find()) {
            assertTrue(classes.containsKey(named.group(1).replace('/', '.')),
                    named.group(1) + " is named outside a field lookup");
        }
        assertEquals(2, classes.size(), "result classes in the bridge");
        return classes;
    }

    private static String signature(Class<?> type) {
        return type == int.class ? "I" : type == boolean.class ? "Z" : type == long.class ? "J"
                : "L" + type.getName().replace('.', '/') + ";";
    }

    /** The keys the published schemas allow at a level; the required ones marked with '!'. */
    @SuppressWarnings("unchecked")
    private static Map<String, Object> keys(Object node, String where, String... allowed) {
        assertTrue(node instanceof Map, where + " is not an object");
        Map<String, Object> object = (Map<String, Object>) node;
        List<String> names = new ArrayList<>();
        for (String key : allowed) {
            names.add(key.replace("!", ""));
            if (key.endsWith("!")) {
                assertTrue(object.containsKey(key.replace("!", "")), where + " lacks " + key);
            }
        }
        for (String key : object.keySet()) {
            assertTrue(names.contains(key), where + ": the schema allows no key " + key);
        }
        return object;
    }

    @SuppressWarnings("unchecked")
    private static List<Object> list(Object node, String where) {
        assertTrue(node instanceof List, where + " is not an array");
        return (List<Object>) node;
    }

    /** Class name to fields as "name signature", for the JNI entries of either format. */
    private static Map<String, List<String>> jniEntries(List<Object> entries, String typeKey,
            String condition, String... allowed) throws Exception {
        Map<String, List<String>> registered = new LinkedHashMap<>();
        for (Object node : entries) {
            Map<String, Object> entry = keys(node, "a JNI entry", allowed);
            if (entry.containsKey("condition")) {
                Class.forName((String) keys(entry.get("condition"), "a condition", condition + "!")
                        .get(condition));
            }
            String type = (String) entry.get(typeKey);
            List<String> fields = new ArrayList<>();
            for (Object f : list(entry.get("fields"), type + " fields")) {
                String name = (String) keys(f, type + " field", "name!").get("name");
                fields.add(name + " " + signature(Class.forName(type).getField(name).getType()));
            }
            registered.put(type, fields);
        }
        return registered;
    }

    @Test
    void nativeImageMetadataFollowsTheSchemasAndCoversTheBridge() throws Exception {
        String folder = "/META-INF/native-image/net.orvek.vesk_orla/kestrun/";
        Map<String, List<String>> bridge = bridgeTables();

        // Current GraalVM: one file, JNI access as reflection entries.
        Map<String, Object> metadata = keys(json(resource(folder + "reachability-metadata.json")),
                "reachability-metadata.json", "comment", "reflection", "resources", "foreign");
        List<Object> reflection = list(metadata.get("reflection"), "reflection");
        for (Object entry : reflection) {
            assertEquals(Boolean.TRUE, ((Map<?, ?>) entry).get("jniAccessible"), entry.toString());
        }
        assertEquals(bridge, jniEntries(reflection, "type", "typeReached", "reason", "condition",
                "type!", "methods", "fields", "allDeclaredMethods", "allDeclaredFields",
                "allDeclaredConstructors", "allPublicMethods", "allPublicFields",
                "allPublicConstructors", "unsafeAllocated", "serializable", "jniAccessible"));
        List<String> globs = new ArrayList<>();
        for (Object node : list(metadata.get("resources"), "resources")) {
            Map<String, Object> resource = keys(node, "a resource", "reason", "condition!",
                    "module", "glob!");
            assertEquals(NativeLoader.class.getName(),
                    keys(resource.get("condition"), "a condition", "typeReached!")
                            .get("typeReached"));
            globs.add((String) resource.get("glob"));
        }

        // GraalVM for JDK 17 and 21: JNI and resources apart, conditions their way.
        assertEquals(bridge, jniEntries(list(json(resource(folder + "jni-config.json")),
                "jni-config.json"), "name", "typeReachable", "condition", "type", "name!",
                "methods", "queriedMethods", "fields", "allDeclaredClasses",
                "allDeclaredMethods", "allDeclaredFields", "allDeclaredConstructors",
                "allPublicClasses", "allPublicMethods", "allPublicFields",
                "allPublicConstructors", "allRecordComponents", "allPermittedSubclasses",
                "allNestMembers", "allSigners", "queryAllDeclaredMethods",
                "queryAllDeclaredConstructors", "queryAllPublicMethods",
                "queryAllPublicConstructors", "unsafeAllocated"));
        Map<String, Object> resources = keys(keys(json(resource(folder + "resource-config.json")),
                "resource-config.json", "resources!", "bundles", "globs").get("resources"),
                "resources", "includes!", "excludes");
        List<String> patterns = new ArrayList<>();
        for (Object node : list(resources.get("includes"), "includes")) {
            Map<String, Object> include = keys(node, "an include", "condition!", "pattern!");
            assertEquals(NativeLoader.class.getName(),
                    keys(include.get("condition"), "a condition", "typeReachable!")
                            .get("typeReachable"));
            patterns.add((String) include.get("pattern"));
        }

        String[] index = NativeIndex.entries();
        assertFalse(index.length == 0);
        List<String> carried = new ArrayList<>();
        carried.add("net/orvek/vesk_orla/networkinfo/natives/index.properties");
        for (int i = 0; i < index.length; i += 3) {
            carried.add("net/orvek/vesk_orla/networkinfo/natives/" + index[i] + "/"
                    + index[i + 2]);
        }
        for (String path : carried) {
            assertTrue(globs.contains(path), path + " has no glob");
            assertTrue(patterns.stream().anyMatch(p -> path.matches(p)), path + " has no pattern");
        }
    }

    /** The metadata files as maps, lists, strings and booleans: all their JSON needs. */
    private static Object json(String text) {
        int[] at = {0};
        Object value = value(text, at);
        space(text, at);
        assertEquals(text.length(), at[0], "text after the JSON value");
        return value;
    }

    private static void space(String s, int[] at) {
        while (at[0] < s.length() && Character.isWhitespace(s.charAt(at[0]))) {
            at[0]++;
        }
    }

    private static Object value(String s, int[] at) {
        space(s, at);
        char c = s.charAt(at[0]);
        if (c == '{' || c == '[') {
            Map<String, Object> object = new LinkedHashMap<>();
            List<Object> array = new ArrayList<>();
            at[0]++;
            space(s, at);
            char end = c == '{' ? '}' : ']';
            while (s.charAt(at[0]) != end) {
                if (c == '{') {
                    space(s, at);
                    String key = string(s, at);
                    space(s, at);
                    assertEquals(':', s.charAt(at[0]++), "':' after " + key);
                    assertFalse(object.containsKey(key), "key " + key + " twice");
                    object.put(key, value(s, at));
                } else {
                    array.add(value(s, at));
                }
                space(s, at);
                if (s.charAt(at[0]) != end) {
                    assertEquals(',', s.charAt(at[0]++), "',' at " + at[0]);
                }
            }
            at[0]++;
            return c == '{' ? object : array;
        }
        for (Boolean b : new Boolean[] {true, false}) {
            if (s.startsWith(b.toString(), at[0])) {
                at[0] += b.toString().length();
                return b;
            }
        }
        return string(s, at);
    }

    private static String string(String s, int[] at) {
        assertEquals('"', s.charAt(at[0]++), "a string at " + at[0]);
        StringBuilder out = new StringBuilder();
        for (char c = s.charAt(at[0]++); c != '"'; c = s.charAt(at[0]++)) {
            if (c == '\\') {
                char e = s.charAt(at[0]++);
                int plain = "\"\\/bfnrt".indexOf(e);
                assertTrue(plain >= 0 || e == 'u', "escape \\" + e);
                out.append(e == 'u' ? (char) Integer.parseInt(s.substring(at[0], at[0] += 4), 16)
                        : "\"\\/\b\f\n\r\t".charAt(plain));
            } else {
                out.append(c);
            }
        }
        return out.toString();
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
