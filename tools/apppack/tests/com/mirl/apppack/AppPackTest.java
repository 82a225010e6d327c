package com.mirl.apppack;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.jar.JarOutputStream;
import java.util.zip.ZipEntry;
import org.junit.Before;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** The package tool as users run it: commands, errors, files written or left alone. */
public class AppPackTest {

    @Rule
    public TemporaryFolder tmp = new TemporaryFolder();

    private Path classes;
    private Path jar;
    private Path app;

    private static final class Run {
        int status;
        String out;
        String err;
    }

    private static Run apppack(String... args) {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        Run run = new Run();
        run.status = new AppPack(new PrintStream(out, true), new PrintStream(err, true)).run(args);
        run.out = out.toString();
        run.err = err.toString();
        return run;
    }

    @Before
    public void setUp() throws Exception {
        classes = tmp.newFolder("classes").toPath();
        write(classes.resolve("com/x/App.class"), "class App");
        write(classes.resolve("com/x/Helper.class"), "class Helper");
        write(classes.resolve("res/config.txt"), "from the directory");
        jar = tmp.getRoot().toPath().resolve("lib.jar");
        try (JarOutputStream out = new JarOutputStream(Files.newOutputStream(jar))) {
            out.putNextEntry(new ZipEntry("org/lib/Util.class"));
            out.write("class Util".getBytes(StandardCharsets.UTF_8));
            out.putNextEntry(new ZipEntry("com/x/Helper.class"));
            out.write("class Helper of the jar".getBytes(StandardCharsets.UTF_8));
            out.putNextEntry(new ZipEntry("org/lib/"));
            out.putNextEntry(new ZipEntry("res/config.txt"));
            out.write("from the jar".getBytes(StandardCharsets.UTF_8));
        }
        app = tmp.getRoot().toPath().resolve("client.app");
    }

    private static void write(Path file, String text) throws IOException {
        Files.createDirectories(file.getParent());
        Files.write(file, text.getBytes(StandardCharsets.UTF_8));
    }

    private Run pack(String... extra) {
        List<String> args = new ArrayList<>(Arrays.asList("pack", "-o", app.toString(), "--version", "1.4.2"));
        args.addAll(Arrays.asList(extra));
        args.add(classes.toString());
        args.add(jar.toString());
        return apppack(args.toArray(new String[0]));
    }

    @Test
    public void everyCommandHasHelp() {
        for (String[] args : new String[][] {{"--help"}, {"help"}, {"pack", "--help"}, {"embed", "-h"},
                {"inspect", "--help"}, {"verify", "--help"}, {"pack", "-o", "x", "--help"}, {"keygen", "--help"},
                {"sign", "--help"}}) {
            Run run = apppack(args);
            assertEquals(Arrays.toString(args), 0, run.status);
            assertTrue(run.out, run.out.startsWith("Usage: apppack"));
        }
        Run bare = apppack();
        assertEquals(2, bare.status);
        assertTrue(bare.err.startsWith("Usage: apppack"));
    }

    @Test
    public void badArgumentsGiveOneLineAndStatusTwo() {
        String[][] cases = {{"frobnicate"}, {"pack", "--bogus", "1"}, {"pack", "-o", "x.app", "a"},
            {"pack", "-o", "x.app", "--version", "1.x", "a"}, {"pack", "-o", "x.app", "--version", "1", "--key",
                "short", "a"}, {"pack", "-o", "x.app", "--version", "1"}, {"pack", "-o"},
            {"pack", "--version", "1", "--version", "2"}, {"verify", "a.app", "b.app"}, {"inspect"},
            {"embed", "--package", "a.app"}, {"pack", "-o", "x.app", "--version", "99999999999", "a"},
            {"pack", "-o", "x.app", "--version", "1", "--runtime", "6", "a"}, {"verify", "--runtime", "1.8", "a.app"},
            {"inspect", "--runtime", "", "a.app"}, {"keygen"}, {"keygen", "-o", "k", "--password-file", "f",
                "--password-env", "V"}, {"sign", "a.app"}, {"sign", "--key", "k.key", "--public", "k.pub", "a.app"},
            {"sign", "--public", "k.pub", "a.app"}, {"sign", "--key", "k.key", "--signature", "s", "a.app"},
            {"pack", "-o", "x.app", "--version", "1", "--password-env", "V", "a"}};
        for (String[] args : cases) {
            Run run = apppack(args);
            assertEquals(Arrays.toString(args), 2, run.status);
            assertEquals(run.err, 1, run.err.split("\n").length);
            assertTrue(run.err, run.err.startsWith("apppack "));
            assertEquals("", run.out);
        }
        assertFalse(Files.exists(tmp.getRoot().toPath().resolve("x.app")));
    }

    @Test
    public void packTakesDirectoriesAndJarsFirstInputWinning() throws Exception {
        Run run = pack("--check", "build 7");
        assertEquals(run.err, 0, run.status);
        assertTrue(run.err, run.err.contains("warning: com/x/Helper.class from " + jar + " ignored"));
        assertFalse(run.err, run.err.contains("res/config.txt"));
        byte[] stream = Files.readAllBytes(app);
        PackageReader.Result r = PackageReader.read(stream, 0, stream.length, PackageFormat.DEFAULT_KEY);
        assertTrue(r.problem, r.accepted());
        assertEquals("1.4.2", r.version);
        assertEquals("build 7", r.check);
        Map<String, byte[]> e = r.entries;
        assertEquals(Arrays.asList("com/x/App.class", "com/x/Helper.class", "res/config.txt", "org/lib/Util.class"),
                new ArrayList<>(e.keySet()));
        // A resource keeps both inputs' copies: the jar's first, the
        // directory's last, as a later record of a name wins in the index.
        List<String> names = new ArrayList<>();
        for (PackageReader.Entry record : r.records) {
            names.add(record.name);
        }
        assertEquals(Arrays.asList("com/x/App.class", "com/x/Helper.class", "res/config.txt", "res/config.txt",
                "org/lib/Util.class", "META-INF/runbed/entries"), names);
        assertEquals("from the jar".length(), r.records.get(2).length);
        assertArrayEquals("from the directory".getBytes(StandardCharsets.UTF_8), e.get("res/config.txt"));
        assertArrayEquals("class Helper".getBytes(StandardCharsets.UTF_8), e.get("com/x/Helper.class"));
        assertArrayEquals("class Util".getBytes(StandardCharsets.UTF_8), e.get("org/lib/Util.class"));
        Run inspect = apppack("inspect", app.toString());
        assertTrue(inspect.out, inspect.out.contains("res/config.txt  (copy 2 of 2)\n"));
        assertTrue(inspect.out, inspect.out.contains("res/config.txt  (copy 1 of 2, getResource)\n"));

        // Packing is repeatable.
        assertEquals(0, pack("--check", "build 7").status);
        assertArrayEquals(stream, Files.readAllBytes(app));
    }

    @Test
    public void packWarnsAboutClassesStoredUnderAnotherName() throws Exception {
        byte[] longClass = jdkClass(Long.class);
        assertEquals("java/lang/Long", ClassNames.declaredName(longClass)); // has two-slot constants
        assertEquals(null, ClassNames.declaredName("class App".getBytes(StandardCharsets.UTF_8)));
        Files.write(classes.resolve("com/x/App.class"), jdkClass(Object.class));
        Files.createDirectories(classes.resolve("java/lang"));
        Files.write(classes.resolve("java/lang/Long.class"), longClass);
        Run run = pack("--runtime", "17");
        assertEquals(run.err, 0, run.status);
        assertTrue(run.err, run.err.contains("warning: com/x/App.class holds the class java.lang.Object"));
        assertTrue(run.err, run.err.contains("warning: com/x/Helper.class is not a class file"));
        assertFalse(run.err, run.err.contains("java/lang/Long.class"));
    }

    @Test
    public void classesNewerThanTheTargetRuntimeAreRefusedByPackAndReportedByVerifyAndInspect() throws Exception {
        // Java 7 is the default target; this JDK's own classes need Java 17.
        Files.write(classes.resolve("com/x/App.class"), withVersion(jdkClass(Object.class), 52));
        Files.createDirectories(classes.resolve("java/lang"));
        Files.write(classes.resolve("java/lang/Long.class"), jdkClass(Long.class));
        Files.createDirectories(classes.resolve("META-INF/versions/11"));
        Files.write(classes.resolve("META-INF/versions/11/Later.class"), withVersion(jdkClass(Long.class), 55));
        Run run = pack();
        assertEquals(run.err, 1, run.status);
        assertTrue(run.err, run.err.endsWith("error: com/x/App.class needs Java 8 (class-file version 52), above the "
                + "target runtime Java 7; 1 more class is above it too, up to Java 17 (java/lang/Long.class); "
                + "compile for Java 7 (javac --release 7) or give --runtime 17\n"));
        assertFalse(Files.exists(app));
        run = pack("--runtime", "11");
        assertEquals(run.err, 1, run.status);
        assertTrue(run.err, run.err.contains("java/lang/Long.class needs Java 17 (class-file version 61), above the "
                + "target runtime Java 11;"));
        assertEquals(run.err, 0, pack("--runtime", "17").status);

        for (String command : new String[] {"verify", "inspect"}) {
            Run warned = apppack(command, app.toString());
            assertEquals(warned.err, 0, warned.status);
            String all = warned.out + warned.err;
            assertTrue(all, all.contains("class-file version 61 (Java 17), java/lang/Long.class"));
            assertTrue(all, all.contains("warning: ") && all.contains("up to Java 17 (java/lang/Long.class)"));
            Run quiet = apppack(command, "--runtime", "17", app.toString());
            assertEquals(quiet.err, 0, quiet.status);
            assertFalse(quiet.out + quiet.err, (quiet.out + quiet.err).contains("needs Java"));
        }

        // A class of a multi-release version folder is measured against its folder's release.
        Files.write(classes.resolve("META-INF/versions/11/Later.class"), jdkClass(Long.class));
        run = pack("--runtime", "17");
        assertEquals(run.err, 1, run.status);
        assertTrue(run.err, run.err.endsWith("error: META-INF/versions/11/Later.class needs Java 17 (class-file "
                + "version 61), above Java 11 of its version folder\n"));
    }

    private static byte[] withVersion(byte[] classFile, int major) {
        byte[] copy = classFile.clone();
        copy[6] = (byte) (major >> 8);
        copy[7] = (byte) major;
        return copy;
    }

    private static byte[] jdkClass(Class<?> c) throws IOException {
        try (java.io.InputStream in = c.getResourceAsStream(c.getSimpleName() + ".class")) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buffer = new byte[8192];
            for (int n = in.read(buffer); n >= 0; n = in.read(buffer)) {
                out.write(buffer, 0, n);
            }
            return out.toByteArray();
        }
    }

    @Test
    public void aFailedPackLeavesNothingHalfWritten() throws Exception {
        Files.write(app, "previous package".getBytes(StandardCharsets.UTF_8));
        Run run = apppack("pack", "-o", app.toString(), "--version", "2", classes.toString(),
                tmp.getRoot().toPath().resolve("absent.jar").toString());
        assertEquals(1, run.status);
        assertTrue(run.err, run.err.endsWith("absent.jar does not exist\n"));
        Path notAJar = tmp.getRoot().toPath().resolve("notes.txt");
        write(notAJar, "plain text");
        run = apppack("pack", "-o", app.toString(), "--version", "2", notAJar.toString());
        assertEquals(1, run.status);
        assertEquals(run.err, 1, run.err.split("\n").length);
        assertEquals("previous package", new String(Files.readAllBytes(app), StandardCharsets.UTF_8));
        assertEquals(Arrays.asList("classes", "client.app", "lib.jar", "notes.txt"), listing(tmp.getRoot().toPath()));

        run = apppack("pack", "-o", tmp.getRoot().toPath().resolve("no/such/dir/x.app").toString(), "--version", "2",
                classes.toString());
        assertEquals(1, run.status);
        assertTrue(run.err, run.err.contains("does not exist"));
    }

    @Test
    public void theContentIsCutIntoChunksThatInflateOnTheirOwnAtEntryBoundaries() throws Exception {
        Path data = tmp.newFolder("data").toPath();
        Random random = new Random(31);
        for (int i = 0; i < 40; i++) {
            byte[] bytes = new byte[i == 7 ? 70000 : 1500];
            random.nextBytes(bytes);
            Files.write(data.resolve(String.format("r%02d.bin", i)), bytes);
        }
        Run packed = apppack("pack", "-o", app.toString(), "--version", "1", data.toString());
        assertEquals(packed.err, 0, packed.status);
        Run inspect = apppack("inspect", app.toString());
        assertTrue(inspect.out, inspect.out.contains("restart points: 4 chunks,"));
        // verify inflates every chunk on its own and compares it with the whole stream.
        Run verify = apppack("verify", app.toString());
        assertEquals(verify.err, 0, verify.status);
        assertFalse(verify.err, verify.err.contains("restart points"));
    }

    @Test
    public void inspectAndVerifyReportWhatTheLoaderWouldDo() throws Exception {
        assertEquals(0, pack().status);
        Run inspect = apppack("inspect", app.toString());
        assertEquals(inspect.out, 0, inspect.status);
        for (String part : new String[] {"version:        \"1.4.2\"", "sealed version: \"1.4.2\" (matches)",
                "CRC", "(ok)", "com/x/Helper.class", "entries:        6", "status:         accepted",
                "restart points: 1 chunk,", "signature:      not signed"}) {
            assertTrue(part + " in\n" + inspect.out, inspect.out.contains(part));
        }
        Run verify = apppack("verify", "--main", "com.x.App", app.toString());
        assertEquals(verify.err, 0, verify.status);
        assertTrue(verify.out.contains("ok, version 1.4.2, 4 entries"));

        byte[] good = Files.readAllBytes(app);
        assertRefused(apppack("verify", "--main", "com.x.Absent", app.toString()), "has no class com.x.Absent");
        assertRefused(apppack("verify", "--key", "0123456789abcdef", app.toString()), "does not decrypt");

        byte[] changed = good.clone();
        changed[2] = '7'; // the clear version text starts after its two length bytes
        Files.write(app, changed);
        assertRefused(apppack("verify", app.toString()), "changed after sealing");

        byte[] damaged = good.clone();
        damaged[damaged.length - 5] ^= 1;
        Files.write(app, damaged);
        assertRefused(apppack("verify", app.toString()), "content block CRC mismatch");
        Run inspectDamaged = apppack("inspect", app.toString());
        assertEquals(1, inspectDamaged.status);
        assertTrue(inspectDamaged.out, inspectDamaged.out.contains("(MISMATCH)"));

        Files.write(app, Arrays.copyOf(good, 40));
        assertRefused(apppack("verify", app.toString()), "the sealed header of 48 bytes is cut off");
        // A header may be of any length the file holds: this one is read, and fails to open.
        ByteBuffer tooLong = ByteBuffer.allocate(131130).putShort((short) 0).putShort((short) 0).putInt(131120);
        Files.write(app, tooLong.array());
        assertRefused(apppack("verify", app.toString()), "does not decrypt");
        assertRefused(apppack("verify", tmp.getRoot().toPath().resolve("absent.app").toString()), "does not exist");
    }

    private static void assertRefused(Run run, String reason) {
        assertEquals(run.err, 1, run.status);
        assertEquals(run.err, 1, run.err.split("\n").length);
        assertTrue(run.err, run.err.contains(reason));
    }

    @Test
    public void embedAppendsThePackageAndWritesThePointer() throws Exception {
        assertEquals(0, pack().status);
        byte[] pkg = Files.readAllBytes(app);
        Path exe = tmp.getRoot().toPath().resolve("client.exe");
        byte[] stub = new byte[200];
        stub[0] = 'M';
        stub[1] = 'Z';
        Files.write(exe, stub);
        Files.setPosixFilePermissions(exe, PosixFilePermissions.fromString("rwxr-x---"));

        Run run = apppack("embed", "--package", app.toString(), "--into", exe.toString());
        assertEquals(run.err, 0, run.status);
        byte[] file = Files.readAllBytes(exe);
        assertEquals(200 + pkg.length, file.length);
        ByteBuffer pointer = ByteBuffer.wrap(file, 80, 8);
        assertEquals(200, pointer.getInt());
        assertEquals(pkg.length, pointer.getInt());
        assertArrayEquals(pkg, Arrays.copyOfRange(file, 200, file.length));
        assertEquals("rwxr-x---", PosixFilePermissions.toString(Files.getPosixFilePermissions(exe)));
        assertEquals(0, apppack("verify", exe.toString()).status);
        Run inspect = apppack("inspect", exe.toString());
        assertTrue(inspect.out, inspect.out.contains("package at offset 200, size " + pkg.length));

        // Embedding again replaces the package instead of stacking a second one.
        run = apppack("embed", "--package", app.toString(), "--into", exe.toString());
        assertEquals(run.err, 0, run.status);
        assertTrue(run.out, run.out.contains("replaced the package"));
        assertArrayEquals(file, Files.readAllBytes(exe));

        // To another file, leaving the executable as it is.
        Path copy = tmp.getRoot().toPath().resolve("copy.exe");
        Files.write(exe, stub);
        assertEquals(0, apppack("embed", "--package", app.toString(), "--into", exe.toString(), "-o",
                copy.toString()).status);
        assertArrayEquals(stub, Files.readAllBytes(exe));
        assertArrayEquals(file, Files.readAllBytes(copy));
    }

    @Test
    public void embedRefusesWhatTheLoaderWouldRefuse() throws Exception {
        assertEquals(0, pack("--key", "abcdefghijklmnop").status);
        Path exe = tmp.getRoot().toPath().resolve("client.exe");
        Files.write(exe, new byte[200]);
        assertRefused(apppack("embed", "--package", app.toString(), "--into", exe.toString()), "does not decrypt");
        assertEquals(0, apppack("embed", "--key", "abcdefghijklmnop", "--package", app.toString(), "--into",
                exe.toString(), "-o", tmp.getRoot().toPath().resolve("other.exe").toString()).status);

        assertEquals(0, pack().status);
        Files.write(exe, new byte[87]);
        assertRefused(apppack("embed", "--package", app.toString(), "--into", exe.toString()), "at least 88");
        assertArrayEquals(new byte[87], Files.readAllBytes(exe));

        Files.write(exe, new byte[96]);
        assertRefused(apppack("verify", exe.toString()), "longer than 96 bytes");
        byte[] file = new byte[97];
        ByteBuffer.wrap(file, 80, 8).putInt(79).putInt(10);
        Files.write(exe, file);
        assertRefused(apppack("verify", exe.toString()), "offset is below 80");
    }

    @Test
    public void atomicWriteKeepsTheTargetWhenTheWriterFails() throws Exception {
        Path target = tmp.getRoot().toPath().resolve("target.bin");
        Files.write(target, new byte[] {1, 2, 3});
        try {
            AtomicFile.write(target, (OutputStream out) -> {
                out.write(new byte[1000]);
                throw new IOException("disk full");
            });
        } catch (IOException expected) {
            assertEquals("disk full", expected.getMessage());
        }
        assertArrayEquals(new byte[] {1, 2, 3}, Files.readAllBytes(target));
        assertEquals(Arrays.asList("classes", "lib.jar", "target.bin"), listing(tmp.getRoot().toPath()));
    }

    @Test
    public void linkedInputsAreFollowedAndAnInputWithoutFilesIsAnError() throws Exception {
        Path inputs = tmp.newFolder("inputs").toPath();
        Path linkedRoot = Files.createSymbolicLink(inputs.resolve("root"), classes);
        Files.createSymbolicLink(classes.resolve("linked"), jar.getParent().resolve("classes/com"));
        Run run = apppack("pack", "-o", app.toString(), "--version", "1", linkedRoot.toString());
        assertEquals(run.err, 0, run.status);
        Run inspected = apppack("inspect", app.toString());
        assertTrue(inspected.out, inspected.out.contains("com/x/App.class"));
        assertTrue(inspected.out, inspected.out.contains("linked/x/App.class"));

        // A link back to a directory above it.
        Files.createSymbolicLink(classes.resolve("com/x/loop"), classes);
        run = apppack("pack", "-o", app.toString(), "--version", "1", classes.toString());
        assertEquals(1, run.status);
        assertTrue(run.err, run.err.endsWith("leads back to a directory above it\n"));

        Path empty = tmp.newFolder("empty").toPath();
        run = apppack("pack", "-o", app.toString(), "--version", "1", jar.toString(), empty.toString());
        assertEquals(1, run.status);
        assertTrue(run.err, run.err.endsWith("input " + empty + " holds no files\n"));
    }

    @Test
    public void aPipeIsRefusedAtOnce() throws Exception {
        Path fifo = tmp.getRoot().toPath().resolve("pipe.app");
        assertEquals(0, new ProcessBuilder("mkfifo", fifo.toString()).start().waitFor());
        for (String command : new String[] {"inspect", "verify"}) {
            Run run = apppack(command, fifo.toString());
            assertEquals(command, 1, run.status);
            assertTrue(run.err, run.err.endsWith(fifo + " is not a regular file\n"));
        }
        Run run = apppack("embed", "--package", fifo.toString(), "--into", jar.toString());
        assertTrue(run.err, run.err.endsWith(fifo + " is not a regular file\n"));
        run = apppack("pack", "-o", app.toString(), "--version", "1", fifo.toString());
        assertTrue(run.err, run.err.endsWith("input " + fifo + " is neither a directory nor a regular file\n"));
    }

    @Test
    public void anOutputNameAtTheFileSystemsLimitIsWritten() throws Exception {
        char[] name = new char[255 - ".app".length()];
        Arrays.fill(name, 'n');
        Path output = tmp.getRoot().toPath().resolve(new String(name) + ".app");
        Run run = apppack("pack", "-o", output.toString(), "--version", "1", classes.toString());
        assertEquals(run.err, 0, run.status);
        assertTrue(Files.isRegularFile(output));
    }

    @Test
    public void aPathTheFileSystemCannotTakeGivesOneLine() {
        // As a name the file-name encoding cannot spell does under LANG=C.
        Run run = apppack("inspect", "bad\0name.app");
        assertEquals(1, run.status);
        assertEquals(run.err, 1, run.err.split("\n").length);
        assertTrue(run.err, run.err.startsWith("apppack inspect: error: cannot use the path"));
    }

    @Test
    public void packFollowsTheJarsClassPathInTheJvmsOrderAndVerifyNamesWhatIsMissing() throws Exception {
        // a.jar names sub/b.jar (which names ../d.jar), c.jar, a missing jar and an
        // http: URL; c.jar, given after it, names sub/b.jar again.
        Path root = tmp.getRoot().toPath();
        Path a = classPathJar(root.resolve("a.jar"), "sub/b.jar c.jar missing.jar http://example.org/x.jar");
        classPathJar(root.resolve("sub/b.jar"), "../d.jar");
        Path c = classPathJar(root.resolve("c.jar"), "sub/b.jar");
        classPathJar(root.resolve("d.jar"), null);
        // The JVM's own search order over the same jars: each jar's which.txt names it.
        List<String> jvmOrder = new ArrayList<>();
        try (java.net.URLClassLoader jvm = new java.net.URLClassLoader(new java.net.URL[] {a.toUri().toURL(),
            c.toUri().toURL()}, null)) {
            for (java.net.URL url : java.util.Collections.list(jvm.getResources("which.txt"))) {
                jvmOrder.add(new String(readAll(url), StandardCharsets.UTF_8));
            }
        }
        Run run = apppack("pack", "-o", app.toString(), "--version", "1", a.toString(), c.toString());
        assertEquals(run.err, 0, run.status);
        List<String> packed = new ArrayList<>();
        for (String line : run.err.split("\n")) {
            if (line.matches("apppack: .*/([a-d])\\.jar: [0-9]+ entries")) {
                packed.add(line.replaceAll(".*/([a-d])\\.jar: .*", "$1"));
            }
        }
        assertEquals(Arrays.asList("a", "b", "d", "c"), jvmOrder);
        assertEquals(run.err, jvmOrder, packed);
        assertTrue(run.err, run.err.contains("apppack: " + a + ": adds " + root.resolve("sub/b.jar") + " (Class-Path)"));
        assertTrue(run.err, run.err.contains("missing.jar, which does not exist; not packed"));
        assertTrue(run.err, run.err.contains("\"http://example.org/x.jar\" is a URL of another scheme"));
        assertTrue(run.err, run.err.contains("apppack: " + c + ": already added through the Class-Path of " + a));
        Run verify = apppack("verify", app.toString());
        assertEquals(verify.err, 0, verify.status);
        assertEquals(verify.err, 1, verify.err.split("Class-Path").length - 1);
        assertTrue(verify.err, verify.err.contains("the manifest of a.jar names missing.jar in its Class-Path"));

        assertEquals(0, apppack("pack", "--no-class-path", "-o", app.toString(), "--version", "1", a.toString()).status);
        verify = apppack("verify", app.toString());
        for (String name : new String[] {"sub/b.jar", "c.jar", "missing.jar"}) {
            assertTrue(verify.err, verify.err.contains("names " + name + " in its Class-Path"));
        }
    }

    /** A jar holding which.txt (its name without .jar) whose manifest has the Class-Path given (none for null). */
    private static Path classPathJar(Path path, String classPath) throws IOException {
        java.util.jar.Manifest manifest = new java.util.jar.Manifest();
        manifest.getMainAttributes().put(java.util.jar.Attributes.Name.MANIFEST_VERSION, "1.0");
        if (classPath != null) {
            manifest.getMainAttributes().put(java.util.jar.Attributes.Name.CLASS_PATH, classPath);
        }
        Files.createDirectories(path.getParent());
        try (JarOutputStream out = new JarOutputStream(Files.newOutputStream(path), manifest)) {
            out.putNextEntry(new ZipEntry("which.txt"));
            out.write(path.getFileName().toString().replace(".jar", "").getBytes(StandardCharsets.UTF_8));
        }
        return path;
    }

    private static byte[] readAll(java.net.URL url) throws IOException {
        try (java.io.InputStream in = url.openStream()) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buffer = new byte[4096];
            for (int n = in.read(buffer); n >= 0; n = in.read(buffer)) {
                out.write(buffer, 0, n);
            }
            return out.toByteArray();
        }
    }

    // ------------------------------------------------------------------ keys and signatures

    private Path file(String name) {
        return tmp.getRoot().toPath().resolve(name);
    }

    /** Runs a program in the test folder; its output. A program that fails fails the test. */
    private String run(String... command) throws Exception {
        Process process = new ProcessBuilder(command).directory(tmp.getRoot()).redirectErrorStream(true).start();
        String output = new String(process.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(String.join(" ", command) + "\n" + output, 0, process.waitFor());
        return output;
    }

    private String keygen(String name) {
        Run run = apppack("keygen", "-o", file(name).toString());
        assertEquals(run.err, 0, run.status);
        return run.out.replaceAll("(?s).*fingerprint ([0-9a-f]{64}).*", "$1");
    }

    /** The manifest and the signature of the signature block that follows the content block. */
    private static byte[][] signatureBlock(byte[] stream) {
        int at = PackageReader.read(stream, 0, stream.length, PackageFormat.DEFAULT_KEY).signedLength;
        ByteBuffer block = ByteBuffer.wrap(stream, at, stream.length - at);
        assertEquals(0x52425347, block.getInt()); // RBSG
        byte[] manifest = new byte[block.getInt()];
        block.get(manifest);
        byte[] signature = new byte[block.getInt()];
        block.get(signature);
        assertFalse(block.hasRemaining());
        return new byte[][] {manifest, signature};
    }

    @Test
    public void keygenWritesAnOwnerOnlyKeyThatOpensslOpensAndNeverReplacesAKeyFile() throws Exception {
        write(file("password"), "correct horse\nnot the password");
        Run made = apppack("keygen", "-o", file("vendor").toString(), "--password-file", file("password").toString());
        assertEquals(made.err, 0, made.status);
        assertEquals("rw-------", PosixFilePermissions.toString(Files.getPosixFilePermissions(file("vendor.key"))));
        byte[] key = Files.readAllBytes(file("vendor.key"));
        String publicPem = new String(Files.readAllBytes(file("vendor.pub")), StandardCharsets.US_ASCII);
        assertTrue(new String(key, StandardCharsets.US_ASCII).startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----\n"));
        // openssl opens it with the file's first line, and its public half is NAME.pub.
        assertEquals(publicPem, run("openssl", "pkey", "-in", "vendor.key", "-passin", "file:password", "-pubout"));
        String fingerprint = run("sh", "-c", "openssl pkey -pubin -in vendor.pub -outform DER | sha256sum")
                .substring(0, 64);
        assertTrue(made.out, made.out.contains("fingerprint " + fingerprint + "\n"));

        assertRefused(apppack("keygen", "-o", file("vendor").toString()), "vendor.key exists");
        Files.delete(file("vendor.key"));
        assertRefused(apppack("keygen", "-o", file("vendor").toString()), "vendor.pub exists");
        assertFalse(Files.exists(file("vendor.key")));
        assertEquals(publicPem, new String(Files.readAllBytes(file("vendor.pub")), StandardCharsets.US_ASCII));
        write(file("empty"), "\nsecond line");
        assertRefused(apppack("keygen", "-o", file("other").toString(), "--password-file", file("empty").toString()),
                "empty password");
        assertFalse(Files.exists(file("other.key")));
    }

    @Test
    public void signaturesOfApppackAndOpensslHoldForEachOther() throws Exception {
        assertEquals(0, pack().status);
        write(file("password"), "pass phrase");
        run("openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-aes256", "-pass",
                "file:password", "-out", "os.key");
        run("openssl", "pkey", "-in", "os.key", "-passin", "file:password", "-pubout", "-out", "os.pub");
        assertRefused(apppack("verify", "--trust", file("os.pub").toString(), app.toString()), "not signed");

        // apppack signs with openssl's encrypted key; openssl checks the signature over the manifest.
        Run signed = apppack("sign", "--key", file("os.key").toString(), "--password-file", file("password").toString(),
                app.toString());
        assertEquals(signed.err, 0, signed.status);
        assertEquals(0, apppack("sign", "--public", file("os.pub").toString(), "--manifest-out",
                file("os.manifest").toString(), app.toString()).status);
        byte[][] block = signatureBlock(Files.readAllBytes(app));
        assertArrayEquals(Files.readAllBytes(file("os.manifest")), block[0]);
        Files.write(file("os.sig"), block[1]);
        assertTrue(run("openssl", "dgst", "-sha256", "-verify", "os.pub", "-signature", "os.sig", "os.manifest")
                .contains("Verified OK"));

        // A signature openssl makes is attached; only for the key it was made with.
        String fingerprint = keygen("vendor");
        assertEquals(0, apppack("sign", "--public", file("vendor.pub").toString(), "--manifest-out",
                file("vendor.manifest").toString(), app.toString()).status);
        run("openssl", "dgst", "-sha256", "-sign", "vendor.key", "-out", "vendor.sig", "vendor.manifest");
        byte[] before = Files.readAllBytes(app);
        assertRefused(apppack("sign", "--public", file("os.pub").toString(), "--signature",
                file("vendor.sig").toString(), app.toString()), "does not hold");
        assertArrayEquals(before, Files.readAllBytes(app));
        Run attached = apppack("sign", "--public", file("vendor.pub").toString(), "--signature",
                file("vendor.sig").toString(), app.toString());
        assertEquals(attached.err, 0, attached.status);
        Run verify = apppack("verify", "--trust", file("vendor.pub").toString(), app.toString());
        assertEquals(verify.err, 0, verify.status);
        assertTrue(verify.out, verify.out.contains(": signed by " + fingerprint + ": the signature holds"));
    }

    @Test
    public void aSignedExecutableVerifiesWithItsKeyAloneAndKeepsEveryByteOutsideThePackage() throws Exception {
        String oldKey = keygen("old");
        String newKey = keygen("new");
        assertEquals(0, pack("--sign-key", file("old.key").toString()).status);
        Path exe = file("client.exe");
        byte[] stub = new byte[200];
        new Random(5).nextBytes(stub);
        Files.write(exe, stub);
        assertEquals(0, apppack("embed", "--package", app.toString(), "--into", exe.toString()).status);
        byte[] embedded = Files.readAllBytes(exe);

        // Re-signed with the new key: the old signature is replaced, not added to.
        Run signed = apppack("sign", "--key", file("new.key").toString(), exe.toString());
        assertEquals(signed.err, 0, signed.status);
        assertTrue(signed.out, signed.out.contains("replacing the signature of " + oldKey));
        byte[] file = Files.readAllBytes(exe);
        assertEquals(embedded.length, file.length);
        assertArrayEquals(Arrays.copyOfRange(stub, 0, 80), Arrays.copyOfRange(file, 0, 80));
        assertArrayEquals(Arrays.copyOfRange(stub, 88, 200), Arrays.copyOfRange(file, 88, 200));
        ByteBuffer pointer = ByteBuffer.wrap(file, 80, 8);
        assertEquals(200, pointer.getInt());
        assertEquals(file.length - 200, pointer.getInt());
        Run verify = apppack("verify", "--trust", file("new.pub").toString(), exe.toString());
        assertEquals(verify.err, 0, verify.status);
        assertTrue(verify.out, verify.out.contains("signed by " + newKey + ": the signature holds"));
        assertRefused(apppack("verify", "--trust", file("old.pub").toString(), exe.toString()), newKey);
        // While keys rotate, the trust file lists both.
        Files.write(file("both.pem"), (new String(Files.readAllBytes(file("old.pub")), StandardCharsets.US_ASCII)
                + new String(Files.readAllBytes(file("new.pub")), StandardCharsets.US_ASCII))
                .getBytes(StandardCharsets.US_ASCII));
        assertEquals(0, apppack("verify", "--trust", file("both.pem").toString(), exe.toString()).status);

        // Bytes after the package would move: refused, the file left as it is.
        Files.write(exe, "appended".getBytes(StandardCharsets.US_ASCII), java.nio.file.StandardOpenOption.APPEND);
        byte[] appended = Files.readAllBytes(exe);
        assertRefused(apppack("sign", "--key", file("old.key").toString(), exe.toString()),
                "8 bytes follow the package");
        assertArrayEquals(appended, Files.readAllBytes(exe));
    }

    private static List<String> listing(Path dir) throws IOException {
        List<String> names = new ArrayList<>();
        try (java.util.stream.Stream<Path> s = Files.list(dir)) {
            s.forEach(p -> names.add(p.getFileName().toString()));
        }
        names.sort(null);
        return names;
    }
}
