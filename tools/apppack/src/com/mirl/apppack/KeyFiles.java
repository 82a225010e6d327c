package com.mirl.apppack;

import com.mirl.runbed.PackageCheck;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.security.GeneralSecurityException;
import java.security.InvalidKeyException;
import java.security.KeyFactory;
import java.security.KeyPair;
import java.security.KeyPairGenerator;
import java.security.PrivateKey;
import java.security.SecureRandom;
import java.security.Signature;
import java.security.interfaces.RSAPrivateCrtKey;
import java.security.spec.InvalidKeySpecException;
import java.security.spec.PKCS8EncodedKeySpec;
import java.security.spec.RSAPublicKeySpec;
import java.util.Arrays;
import java.util.Base64;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import javax.crypto.BadPaddingException;
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

/**
 * The signing keys' files. A private key is PKCS#8 in PEM ("PRIVATE KEY"),
 * or with a password "ENCRYPTED PRIVATE KEY": PBES2 with PBKDF2 and AES-CBC,
 * the form openssl genpkey -aes256 writes and reads; the DER is built and
 * read here, as the JDK's own PBES2 encoding is not one every openssl
 * takes. A public key is a PEM "PUBLIC KEY" (SubjectPublicKeyInfo), held
 * to the loader's own rules for a key it trusts.
 */
final class KeyFiles {

    /** The modulus keygen makes. The loader trusts 2048 to 16384 bits. */
    static final int KEY_BITS = 3072;

    /** PBKDF2 rounds keygen uses: costly to guess at, about a second to open. */
    static final int ITERATIONS = 600000;

    /** More rounds than any key file of ours asks for: a damaged or hostile count would hang the open. */
    private static final int MAX_ITERATIONS = 10000000;

    /** A password's longest line: more is no password but the wrong file. */
    private static final int MAX_PASSWORD = 4096;

    static final String PRIVATE_LABEL = "PRIVATE KEY";
    static final String ENCRYPTED_LABEL = "ENCRYPTED PRIVATE KEY";
    static final String PUBLIC_LABEL = "PUBLIC KEY";

    private static final String PBES2 = "1.2.840.113549.1.5.13";
    private static final String PBKDF2 = "1.2.840.113549.1.5.12";
    private static final String HMAC_SHA1 = "1.2.840.113549.2.7";
    private static final String HMAC_SHA256 = "1.2.840.113549.2.9";
    private static final String AES256_CBC = "2.16.840.1.101.3.4.1.42";

    private static final Map<String, String> MACS = new HashMap<>();
    private static final Map<String, Integer> AES_KEY_BYTES = new HashMap<>();

    static {
        MACS.put(HMAC_SHA1, "HmacSHA1");
        MACS.put("1.2.840.113549.2.8", "HmacSHA224");
        MACS.put(HMAC_SHA256, "HmacSHA256");
        MACS.put("1.2.840.113549.2.10", "HmacSHA384");
        MACS.put("1.2.840.113549.2.11", "HmacSHA512");
        AES_KEY_BYTES.put("2.16.840.1.101.3.4.1.2", 16);
        AES_KEY_BYTES.put("2.16.840.1.101.3.4.1.22", 24);
        AES_KEY_BYTES.put(AES256_CBC, 32);
    }

    /** A key file or password that cannot be used; the message names the file and says why. */
    static final class KeyException extends Exception {
        private static final long serialVersionUID = 1L;

        KeyException(String message) {
            super(message);
        }
    }

    /** A private key and the DER SubjectPublicKeyInfo of its public half. */
    static final class SigningKey {
        final PrivateKey privateKey;
        final byte[] publicDer;

        SigningKey(PrivateKey privateKey, byte[] publicDer) {
            this.privateKey = privateKey;
            this.publicDer = publicDer;
        }

        byte[] sign(byte[] data) throws GeneralSecurityException {
            Signature signature = Signature.getInstance("SHA256withRSA");
            signature.initSign(privateKey);
            signature.update(data);
            return signature.sign();
        }
    }

    private KeyFiles() {
    }

    // ------------------------------------------------------------------ passwords

    /**
     * The password of --password-file (its first line) or --password-env (the
     * variable's value), as bytes the way openssl's file: and env: take them;
     * null when neither is given.
     */
    static byte[] password(Path file, String variable) throws KeyException {
        byte[] password;
        String source;
        if (file != null) {
            source = "the password file " + file;
            password = firstLine(file, source);
        } else if (variable != null) {
            source = "the variable " + variable;
            String value = System.getenv(variable);
            if (value == null) {
                throw new KeyException(source + " is not set");
            }
            // Back to the bytes the environment held, as openssl's env: reads them.
            password = value.getBytes(environmentCharset());
        } else {
            return null;
        }
        if (password.length == 0) {
            throw new KeyException(source + " holds an empty password; a key is encrypted with a password "
                    + "of at least one character");
        }
        return password;
    }

    /** The first line of a file, without its line end; a pipe (/dev/stdin, <(...)) is read up to that line's end. */
    private static byte[] firstLine(Path file, String source) throws KeyException {
        if (Files.isDirectory(file)) {
            throw new KeyException(source + " is a directory");
        }
        ByteArrayOutputStream line = new ByteArrayOutputStream();
        try (InputStream in = Files.newInputStream(file)) {
            for (int b = in.read(); b >= 0 && b != '\n'; b = in.read()) {
                if (line.size() >= MAX_PASSWORD) {
                    throw new KeyException(source + ": its first line is longer than " + MAX_PASSWORD + " bytes");
                }
                line.write(b);
            }
        } catch (NoSuchFileException e) {
            throw new KeyException(source + " does not exist");
        } catch (IOException e) {
            throw new KeyException("cannot read " + source + ": " + e.getMessage());
        }
        byte[] bytes = line.toByteArray();
        int length = bytes.length > 0 && bytes[bytes.length - 1] == '\r' ? bytes.length - 1 : bytes.length;
        return Arrays.copyOf(bytes, length);
    }

    private static Charset environmentCharset() {
        String name = System.getProperty("sun.jnu.encoding");
        try {
            return name == null ? Charset.defaultCharset() : Charset.forName(name);
        } catch (IllegalArgumentException e) {
            return Charset.defaultCharset();
        }
    }

    // ------------------------------------------------------------------ making keys

    static KeyPair generate() throws GeneralSecurityException {
        KeyPairGenerator generator = KeyPairGenerator.getInstance("RSA");
        generator.initialize(KEY_BITS, new SecureRandom());
        return generator.generateKeyPair();
    }

    /** The private key's PEM text: PKCS#8, encrypted when a password is given. */
    static String privatePem(PrivateKey key, byte[] password) throws GeneralSecurityException {
        byte[] pkcs8 = key.getEncoded();
        if (password == null) {
            return pem(PRIVATE_LABEL, pkcs8);
        }
        SecureRandom random = new SecureRandom();
        byte[] salt = new byte[16];
        byte[] iv = new byte[16];
        random.nextBytes(salt);
        random.nextBytes(iv);
        byte[] secret = pbkdf2("HmacSHA256", password, salt, ITERATIONS, 32);
        Cipher aes = Cipher.getInstance("AES/CBC/PKCS5Padding");
        aes.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(secret, "AES"), new IvParameterSpec(iv));
        byte[] encrypted = aes.doFinal(pkcs8);
        Arrays.fill(secret, (byte) 0);
        Arrays.fill(pkcs8, (byte) 0);
        byte[] kdf = Der.sequence(Der.oid(PBKDF2), Der.sequence(Der.octets(salt), Der.integer(ITERATIONS),
                Der.sequence(Der.oid(HMAC_SHA256), Der.nothing())));
        byte[] scheme = Der.sequence(Der.oid(AES256_CBC), Der.octets(iv));
        return pem(ENCRYPTED_LABEL, Der.sequence(Der.sequence(Der.oid(PBES2), Der.sequence(kdf, scheme)),
                Der.octets(encrypted)));
    }

    static String pem(String label, byte[] der) {
        String body = Base64.getMimeEncoder(64, new byte[] {'\n'}).encodeToString(der);
        return "-----BEGIN " + label + "-----\n" + body + "\n-----END " + label + "-----\n";
    }

    // ------------------------------------------------------------------ reading keys

    /** The private key of a PEM file, decrypted with the password where it is encrypted. */
    static SigningKey readPrivate(Path file, byte[] text, byte[] password, List<String> notes) throws KeyException {
        String ascii = new String(text, StandardCharsets.ISO_8859_1);
        String label = firstLabel(ascii);
        if (label == null) {
            throw new KeyException(file + " holds no PEM key (a line \"-----BEGIN PRIVATE KEY-----\")");
        }
        byte[] pkcs8;
        switch (label) {
            case PRIVATE_LABEL:
                pkcs8 = pemBody(file, ascii, label);
                if (password != null) {
                    notes.add(file + " is not encrypted: the password is not used");
                }
                break;
            case ENCRYPTED_LABEL:
                if (password == null) {
                    throw new KeyException(file + " is encrypted: give its password with --password-file or "
                            + "--password-env");
                }
                pkcs8 = decrypt(file, pemBody(file, ascii, label), password);
                break;
            case "RSA PRIVATE KEY":
                throw new KeyException(file + " holds an RSA key in the older PKCS#1 form; convert it to PKCS#8: "
                        + "openssl pkcs8 -topk8 -in " + file + " -out NEW.key (add -nocrypt to leave it "
                        + "without a password)");
            case PUBLIC_LABEL:
                throw new KeyException(file + " holds a public key; --key takes the private key (NAME.key)");
            default:
                throw new KeyException(file + " holds a \"" + label + "\", not a private key");
        }
        PrivateKey key;
        try {
            key = KeyFactory.getInstance("RSA").generatePrivate(new PKCS8EncodedKeySpec(pkcs8));
        } catch (InvalidKeySpecException e) {
            throw new KeyException(file + " holds no RSA private key (" + e.getMessage() + ")");
        } catch (GeneralSecurityException e) {
            throw new KeyException("cannot read " + file + ": " + e.getMessage());
        } finally {
            Arrays.fill(pkcs8, (byte) 0);
        }
        if (!(key instanceof RSAPrivateCrtKey)) {
            throw new KeyException(file + " holds an RSA private key without its public exponent; "
                    + "write it out again with openssl pkey");
        }
        RSAPrivateCrtKey crt = (RSAPrivateCrtKey) key;
        byte[] publicDer;
        try {
            publicDer = KeyFactory.getInstance("RSA").generatePublic(
                    new RSAPublicKeySpec(crt.getModulus(), crt.getPublicExponent())).getEncoded();
        } catch (GeneralSecurityException e) {
            throw new KeyException(file + ": the public half of its key cannot be made: " + e.getMessage());
        }
        loaderAccepts(file, publicDer);
        return new SigningKey(key, publicDer);
    }

    /** The one public key of a PEM file, as the loader reads it. */
    static byte[] readPublic(Path file, byte[] text) throws KeyException {
        List<byte[]> keys;
        try {
            keys = PackageCheck.publicKeys(text);
        } catch (IllegalArgumentException e) {
            throw new KeyException(file + ": " + e.getMessage());
        }
        if (keys.size() != 1) {
            throw new KeyException(file + " holds " + keys.size() + " public keys; give a file of the one that "
                    + "signs");
        }
        return keys.get(0);
    }

    /** The key as a trust file: a PEM text the loader reads the key from. */
    static byte[] trustPem(byte[] publicDer) {
        return pem(PUBLIC_LABEL, publicDer).getBytes(StandardCharsets.US_ASCII);
    }

    /** Fails unless the loader would trust a key of those bytes (an RSA key of a size it takes). */
    private static void loaderAccepts(Path file, byte[] publicDer) throws KeyException {
        try {
            PackageCheck.publicKeys(trustPem(publicDer));
        } catch (IllegalArgumentException e) {
            throw new KeyException(file + ": the loader would not trust its key: " + e.getMessage());
        }
    }

    /** Reads a key file, saying so plainly when it is missing or no file. */
    static byte[] read(Path file) throws KeyException {
        try {
            if (Files.isDirectory(file) || (Files.exists(file) && !Files.isRegularFile(file))) {
                throw new KeyException(file + " is not a regular file");
            }
            return Files.readAllBytes(file);
        } catch (NoSuchFileException e) {
            throw new KeyException(file + " does not exist");
        } catch (IOException e) {
            throw new KeyException("cannot read " + file + ": " + e.getMessage());
        }
    }

    private static String firstLabel(String text) {
        int begin = text.indexOf("-----BEGIN ");
        if (begin < 0) {
            return null;
        }
        int end = text.indexOf("-----", begin + 11);
        return end < 0 ? null : text.substring(begin + 11, end);
    }

    private static byte[] pemBody(Path file, String text, String label) throws KeyException {
        String begin = "-----BEGIN " + label + "-----";
        String end = "-----END " + label + "-----";
        int from = text.indexOf(begin);
        int to = text.indexOf(end, from);
        if (to < 0) {
            throw new KeyException(file + ": the line \"" + end + "\" is missing");
        }
        String body = text.substring(from + begin.length(), to);
        if (body.contains(":")) {
            throw new KeyException(file + ": the key carries PEM headers (an older form of encryption); "
                    + "convert it: openssl pkcs8 -topk8 -in " + file + " -out NEW.key");
        }
        try {
            return Base64.getMimeDecoder().decode(body.trim());
        } catch (IllegalArgumentException e) {
            throw new KeyException(file + ": the key's Base64 text is damaged (" + e.getMessage() + ")");
        }
    }

    /** The PKCS#8 bytes of an EncryptedPrivateKeyInfo under PBES2 (PBKDF2, AES-CBC). */
    private static byte[] decrypt(Path file, byte[] info, byte[] password) throws KeyException {
        String kdfMac;
        byte[] salt;
        int iterations;
        String cipherOid;
        byte[] iv;
        byte[] encrypted;
        try {
            Der top = Der.of(info);
            Der algorithm = top.next(Der.SEQUENCE);
            String scheme = algorithm.nextOid();
            if (!scheme.equals(PBES2)) {
                throw new KeyException(file + " is encrypted with a scheme apppack does not read (" + scheme
                        + "); convert it: openssl pkcs8 -topk8 -v2 aes-256-cbc -v2prf hmacWithSHA256 -in " + file
                        + " -out NEW.key");
            }
            Der parameters = algorithm.next(Der.SEQUENCE);
            Der kdf = parameters.next(Der.SEQUENCE);
            String kdfOid = kdf.nextOid();
            if (!kdfOid.equals(PBKDF2)) {
                throw new KeyException(file + " derives its key with " + kdfOid + ", not PBKDF2; convert it: "
                        + "openssl pkcs8 -topk8 -v2 aes-256-cbc -v2prf hmacWithSHA256 -in " + file + " -out NEW.key");
            }
            Der kdfParameters = kdf.next(Der.SEQUENCE);
            salt = kdfParameters.nextOctets();
            iterations = kdfParameters.nextSmallInteger();
            String macOid = HMAC_SHA1; // the default where none is named
            while (kdfParameters.more()) {
                if (kdfParameters.peekTag() == Der.INTEGER) {
                    kdfParameters.nextSmallInteger(); // the key length, which the cipher fixes anyway
                } else {
                    macOid = kdfParameters.next(Der.SEQUENCE).nextOid();
                }
            }
            kdfMac = MACS.get(macOid);
            Der cipher = parameters.next(Der.SEQUENCE);
            cipherOid = cipher.nextOid();
            iv = cipher.nextOctets();
            encrypted = top.nextOctets();
            if (kdfMac == null || !AES_KEY_BYTES.containsKey(cipherOid)) {
                throw new KeyException(file + " is encrypted with " + (kdfMac == null ? macOid : cipherOid)
                        + ", which apppack does not read; convert it: openssl pkcs8 -topk8 -v2 aes-256-cbc "
                        + "-v2prf hmacWithSHA256 -in " + file + " -out NEW.key");
            }
        } catch (IOException e) {
            throw new KeyException(file + ": the encrypted key is damaged (" + e.getMessage() + ")");
        }
        if (iterations < 1 || iterations > MAX_ITERATIONS) {
            throw new KeyException(file + " asks for " + iterations + " PBKDF2 rounds; apppack takes 1 to "
                    + MAX_ITERATIONS);
        }
        if (iv.length != 16) {
            throw new KeyException(file + ": the encrypted key is damaged (an AES-CBC IV of " + iv.length + " bytes)");
        }
        byte[] secret = null;
        try {
            secret = pbkdf2(kdfMac, password, salt, iterations, AES_KEY_BYTES.get(cipherOid));
            Cipher aes = Cipher.getInstance("AES/CBC/PKCS5Padding");
            aes.init(Cipher.DECRYPT_MODE, new SecretKeySpec(secret, "AES"), new IvParameterSpec(iv));
            byte[] pkcs8 = aes.doFinal(encrypted);
            Der.of(pkcs8); // a wrong password that happens to leave valid padding gives no DER
            return pkcs8;
        } catch (BadPaddingException | IOException e) {
            throw new KeyException("the password does not open " + file + " (or the file is damaged)");
        } catch (GeneralSecurityException e) {
            throw new KeyException("cannot decrypt " + file + ": " + e.getMessage());
        } finally {
            if (secret != null) {
                Arrays.fill(secret, (byte) 0);
            }
        }
    }

    /** PBKDF2 (RFC 8018) over the password's own bytes, which is how openssl takes a password. */
    static byte[] pbkdf2(String macName, byte[] password, byte[] salt, int iterations, int length)
            throws GeneralSecurityException {
        Mac mac = Mac.getInstance(macName);
        try {
            // HMAC takes an empty key, SecretKeySpec does not: an empty password never gets here.
            mac.init(new SecretKeySpec(password, macName));
        } catch (InvalidKeyException | IllegalArgumentException e) {
            throw new GeneralSecurityException("the password cannot key " + macName.toLowerCase(Locale.ROOT), e);
        }
        int size = mac.getMacLength();
        byte[] out = new byte[length];
        byte[] block = new byte[size];
        for (int index = 1, done = 0; done < length; index++, done += size) {
            mac.update(salt);
            mac.update(new byte[] {(byte) (index >>> 24), (byte) (index >>> 16), (byte) (index >>> 8), (byte) index});
            byte[] u = mac.doFinal();
            System.arraycopy(u, 0, block, 0, size);
            for (int i = 1; i < iterations; i++) {
                u = mac.doFinal(u);
                for (int j = 0; j < size; j++) {
                    block[j] ^= u[j];
                }
            }
            System.arraycopy(block, 0, out, done, Math.min(size, length - done));
        }
        return out;
    }
}
