#!/usr/bin/env python3
"""The release signs what it ships when given a certificate, and says so when it is not.

    signing_test.py --build-dir DIR --package-script package.cmake --version X.Y.Z
                    --file-version X.Y.Z.B

With a throwaway code-signing certificate made here (openssl) and its password in the
environment, package.cmake signs every binary, the zip holds the signed ones, and the package is
signed: osslsigncode verifies each against the certificate. The password shows in no output and is
left in no file. A wrong password fails the release without showing it; without a certificate the
release is unsigned and says so.
"""

import argparse
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import zipfile

BINARIES = (".exe", ".dll", ".so")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def make_certificate(work, password):
    """A self-signed code-signing certificate as PKCS#12 protected by password; returns
    (pfx, pem)."""
    key, pem, pfx = (os.path.join(work, n) for n in ("key.pem", "cert.pem", "cert.pfx"))
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", pem, "-days", "2", "-subj", "/CN=Tallowin test signer",
                    "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    secret = os.path.join(work, "pfx-password")
    with open(os.open(secret, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
        f.write(password)
    subprocess.run(["openssl", "pkcs12", "-export", "-out", pfx, "-inkey", key, "-in", pem,
                    "-passout", "file:" + secret],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    os.remove(secret)
    os.remove(key)
    return pfx, pem


def release(args, out_dir, signing):
    """Runs package.cmake with only the given signing variables; returns (exit code, output)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("TALLOWIN_SIGN_")}
    env.update(signing)
    result = subprocess.run(["cmake", f"-DBUILD_DIR={args.build_dir}", f"-DVERSION={args.version}",
                             f"-DFILE_VERSION={args.file_version}", f"-DOUT_DIR={out_dir}",
                             "-P", args.package_script],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            timeout=600)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def verifies(path, pem):
    return subprocess.run(["osslsigncode", "verify", "-CAfile", pem, "-in", path],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=120).returncode == 0


def binaries(folder):
    return sorted(os.path.join(d, n) for d, _, names in os.walk(folder) for n in names
                  if n.endswith(BINARIES))


def files_mentioning(folder, text):
    found = []
    for d, _, names in os.walk(folder):
        for n in names:
            with open(os.path.join(d, n), "rb") as f:
                if text.encode() in f.read():
                    found.append(os.path.join(d, n))
    return found


def run(args, work):
    password = "pw-" + secrets.token_hex(12)
    pfx, pem = make_certificate(work, password)
    name = f"Tallowin-{args.version}"

    print("signed with a certificate and its password", flush=True)
    out = os.path.join(work, "signed")
    code, output = release(args, out, {"TALLOWIN_SIGN_CERT": pfx,
                                       "TALLOWIN_SIGN_PASSWORD": password})
    check(code == 0, f"the signed release failed:\n{output}")
    check(password not in output, "the release's output shows the password")
    check("unsigned" not in output.lower(), f"a signed release says unsigned:\n{output}")
    signed = binaries(os.path.join(out, name))
    check(len(signed) == 7, f"expected the program and six libraries, found {signed}")
    for path in signed + [os.path.join(out, name + ".msi")]:
        check(verifies(path, pem), f"{os.path.relpath(path, out)} has no valid signature")
    with zipfile.ZipFile(os.path.join(out, name + ".zip")) as z:
        for path in signed:
            entry = os.path.relpath(path, out).replace(os.sep, "/")
            with open(path, "rb") as f:
                check(z.read(entry) == f.read(), f"the zip's {entry} is not the signed file")
    check(not files_mentioning(out, password),
          f"files that hold the password: {files_mentioning(out, password)}")

    print("a wrong password", flush=True)
    out = os.path.join(work, "wrong")
    wrong = "wrong-" + secrets.token_hex(12)
    code, output = release(args, out, {"TALLOWIN_SIGN_CERT": pfx, "TALLOWIN_SIGN_PASSWORD": wrong})
    check(code != 0, "the release with a wrong password succeeded")
    check(wrong not in output, "the failed release's output shows the password")
    check(not os.path.exists(os.path.join(out, name + ".msi")), "a package was written")
    check(not files_mentioning(out, wrong), "the failed release left the password in a file")

    print("no certificate", flush=True)
    out = os.path.join(work, "unsigned")
    code, output = release(args, out, {})
    check(code == 0, f"the unsigned release failed:\n{output}")
    check("unsigned" in output.lower(), f"the unsigned release does not say so:\n{output}")
    check(not verifies(os.path.join(out, name, "tallowin.exe"), pem),
          "the unsigned release's tallowin.exe carries a signature")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--build-dir", "--package-script", "--version", "--file-version"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tallowin-signing-")
    try:
        run(args, work)
    except (Failure, subprocess.SubprocessError, OSError) as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
