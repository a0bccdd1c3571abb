// SPDX-License-Identifier: Apache-2.0
package net.orvek.vesk_orla.networkinfo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.File;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Iterator;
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

    /** The object at {@code node}, with only keys the schema allows there ('!': required). */
    @SuppressWarnings("unchecked")
    private static Map<String, Object> keys(Object node, String where, String allowed) {
        assertTrue(node instanceof Map, where + " is not an object");
        Map<String, Object> object = (Map<String, Object>) node;
        List<String> names = Arrays.asList(allowed.replace("!", "").split(" "));
        for (String key : allowed.split(" ")) {
            assertTrue(!key.endsWith("!") || object.containsKey(key.replace("!", "")),
                    where + " lacks " + key);
        }
        for (String key : object.keySet()) {
            assertTrue(names.contains(key), where + ": the schema allows no key " + key);
        }
        return object;
    }

    @SuppressWarnings("unchecked")
    private static List<Object> list(Object node) {
        return (List<Object>) node;
    }

    /** Class name to fields as "name signature", from the JNI entries of either format. */
    private static Map<String, List<String>> jniEntries(Object entries, String typeKey,
            String conditionKey, String allowed) throws Exception {
        Map<String, List<String>> registered = new LinkedHashMap<>();
        for (Object node : list(entries)) {
            Map<String, Object> entry = keys(node, "a JNI entry", allowed);
            if (entry.containsKey("condition")) {
                Class.forName((String) keys(entry.get("condition"), "a condition",
                        conditionKey + "!").get(conditionKey));
            }
            String type = (String) entry.get(typeKey);
            List<String> fields = new ArrayList<>();
            for (Object f : list(entry.get("fields"))) {
                String name = (String) keys(f, type + " field", "name!").get("name");
                fields.add(name + " " + signature(Class.forName(type).getField(name).getType()));
            }
            registered.put(type, fields);
        }
        return registered;
    }

    /** The resource names a resource list registers, each for the loader's class alone. */
    private static List<String> resourceNames(Object entries, String allowed, String nameKey,
            String conditionKey) {
        List<String> names = new ArrayList<>();
        for (Object node : list(entries)) {
            Map<String, Object> resource = keys(node, "a resource", allowed);
            assertEquals(NativeLoader.class.getName(), keys(resource.get("condition"),
                    "a condition", conditionKey + "!").get(conditionKey));
            names.add((String) resource.get(nameKey));
        }
        return names;
    }

    @Test
    void nativeImageMetadataFollowsTheSchemasAndCoversTheBridge() throws Exception {
        String folder = "/META-INF/native-image/net.orvek.vesk_orla/kestrun/";
        Map<String, List<String>> bridge = bridgeTables();

        // Current GraalVM: one file, JNI access as reflection entries.
        Map<String, Object> metadata = keys(json(resource(folder + "reachability-metadata.json")),
                "reachability-metadata.json", "comment reflection resources foreign");
        for (Object entry : list(metadata.get("reflection"))) {
            assertEquals(Boolean.TRUE, ((Map<?, ?>) entry).get("jniAccessible"), entry.toString());
        }
        assertEquals(bridge, jniEntries(metadata.get("reflection"), "type", "typeReached",
                "reason condition type! methods fields allDeclaredMethods allDeclaredFields"
                + " allDeclaredConstructors allPublicMethods allPublicFields"
                + " allPublicConstructors unsafeAllocated serializable jniAccessible"));
        List<String> globs = resourceNames(metadata.get("resources"),
                "reason condition! module glob!", "glob", "typeReached");

        // GraalVM for JDK 17 and 21: JNI and resources apart, conditions their way.
        assertEquals(bridge, jniEntries(json(resource(folder + "jni-config.json")), "name",
                "typeReachable", "condition type name! methods queriedMethods fields"
                + " allDeclaredClasses allDeclaredMethods allDeclaredFields"
                + " allDeclaredConstructors allPublicClasses allPublicMethods allPublicFields"
                + " allPublicConstructors allRecordComponents allPermittedSubclasses"
                + " allNestMembers allSigners queryAllDeclaredMethods"
                + " queryAllDeclaredConstructors queryAllPublicMethods"
                + " queryAllPublicConstructors unsafeAllocated"));
        Map<String, Object> resources = keys(keys(json(resource(folder + "resource-config.json")),
                "resource-config.json", "resources! bundles globs").get("resources"),
                "resources", "includes! excludes");
        List<String> patterns = resourceNames(resources.get("includes"), "condition! pattern!",
                "pattern", "typeReachable");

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
            assertTrue(patterns.stream().anyMatch(path::matches), path + " has no pattern");
        }
    }

    /** JSON as maps, lists, strings and booleans: all the metadata files use. */
    private static Object json(String text) {
        Matcher token = Pattern.compile(
                "\\s*(\"(?:[^\"\\\\]|\\\\[\"\\\\])*\"|[\\[\\]{}:,]|true|false)\\s*").matcher(text);
        List<String> tokens = new ArrayList<>();
        while (token.lookingAt()) {
            tokens.add(token.group(1));
            token.region(token.end(), text.length());
        }
        assertEquals(text.length(), token.regionStart(), "JSON this reader does not know");
        Iterator<String> rest = tokens.iterator();
        Object value = value(rest.next(), rest);
        assertFalse(rest.hasNext(), "text after the JSON value");
        return value;
    }

    private static Object value(String token, Iterator<String> rest) {
        if (token.startsWith("\"")) {
            return token.substring(1, token.length() - 1).replaceAll("\\\\(.)", "$1");
        }
        if (!token.equals("{") && !token.equals("[")) {
            assertTrue(token.equals("true") || token.equals("false"), token);
            return Boolean.valueOf(token);
        }
        Map<String, Object> object = new LinkedHashMap<>();
        List<Object> array = new ArrayList<>();
        String close = token.equals("{") ? "}" : "]";
        for (String next = rest.next(); !next.equals(close); ) {
            if (close.equals("}")) {
                assertTrue(next.startsWith("\"") && rest.next().equals(":"), "key " + next);
                assertNull(object.put((String) value(next, rest), value(rest.next(), rest)), next);
            } else {
                array.add(value(next, rest));
            }
            next = rest.next();
            if (next.equals(",")) {
                next = rest.next();
                assertFalse(next.equals(close), "a comma before " + close);
            } else {
                assertEquals(close, next, "a comma missing");
            }
        }
        return close.equals("}") ? object : array;
    }

    /** The loader reads the generated class; tools read the file. They must agree. */
    @Test
    void indexClassAgreesWithIndexFile() throws Exception {
        Properties file = new Properties();
        try (InputStream in = Vandrel.class.getResourceAsStream("natives/index.properties")) {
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
