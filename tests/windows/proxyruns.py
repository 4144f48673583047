"""The end-to-end runs of the Windows program on an office network, through the
system's own paths under Wine (tests/windows/endtoend runs them with its world):

  silent auto-config script
                 the user's settings (DefaultConnectionSettings, in the
                 prefix's registry) name an auto-config script on a server
                 that accepts and never answers: the progress window has its
                 words before the lookup ends, the lookup is given up within
                 its bound, the upload goes direct, and the run ends by itself
                 (no alert) with the script's line on the standard error;
  abort during the script's wait
                 the same script: Abort in the progress window and Yes to the
                 cancel question while the lookup waits: nothing reaches the
                 server, the request file stays, the end names its track,
                 exit code 1;
  abort during a held token check
                 the user's proxy takes the token check's tunnel and never
                 answers: Abort and Yes as above, the same outcome; in both
                 the window has its words before anything of the network, in
                 well under the network's own waits;
  second start during the script's wait
                 a second request handed over while the first one's lookup
                 waits (or, on a slow machine, just after it) goes up after
                 the first one, with one token check;
  user's proxy and root store
                 the user's settings name tests/fixtures/proxyserver.py: the
                 upload goes through its tunnel; the server's authority is not
                 in the cacert.pem beside the program: refused, then accepted
                 once tests/windows/certstore.exe has added it to the user's
                 ROOT store (CertAddEncodedCertificateToStore) before the
                 program starts;
  proxy demanding the logon
                 the proxy answers 407 and demands NTLM: the user's logon
                 goes through SSPI without a prompt (Wine's NTLM: Samba's
                 ntlm_auth with the logon the proxy put into winbindd's
                 cache), the proxy finds that it proves the account's
                 password and lets the upload through. Where Wine cannot
                 make a logon on this machine (no winbindd), the run is
                 named as Wine's with the reason, never passed;
  proxy refusing a login
                 the user's proxy asks for a login and lets nothing through,
                 in three ways: a user name and password alone (Basic),
                 Negotiate alone (an office's Kerberos), NTLM refusing the
                 logon it is given: each run ends with an alert (answered
                 with Return; its words, which Win32 cannot read here, are
                 checked by test_trackloft under Wine), no password is sent,
                 nothing reaches the server, the request file stays, exit
                 code 1.
"""

import os
import select
import socket
import struct
import subprocess
import sys
import time

import __main__ as endtoend  # the test that runs these: its checks and helpers



def check(condition, text):
    endtoend.check(condition, text)


def windows(path):
    return endtoend.windows(path)

CONNECTIONS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections"
# DefaultConnectionSettings' flags.
DIRECT, PROXY, SCRIPT = 1, 2, 4
# Where the user's ROOT store keeps an authority, by its SHA-1 thumbprint.
USER_ROOTS = "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\"
# The program's bound of the script's lookup (transferproxy.h), and what a busy machine adds.
SCRIPT_LIMIT = 5.0
SLACK = 3.0


def connection_settings(world, flags, proxy="", bypass="", script=""):
    """Writes the user's settings in their documented binary form: a version,
    a change counter, the flags, then the proxy, the bypass list and the
    script's address, each a length and its characters, and reserved bytes."""
    def text(value):
        data = value.encode("ascii")
        return struct.pack("<I", len(data)) + data

    blob = struct.pack("<III", 0x46, int(time.time()) & 0xFFFF, flags) + text(proxy) + text(bypass) + text(script) + bytes(32)
    done = world.wine("reg", "add", CONNECTIONS, "/v", "DefaultConnectionSettings", "/t", "REG_BINARY", "/d", blob.hex(), "/f")
    if done.returncode != 0:
        raise endtoend.Failure("the proxy settings were not written: " + done.stderr.decode(errors="replace"))


def phases(path):
    stamps = {}
    for line in open(path, encoding="utf-8").read().splitlines():
        name, _, nanoseconds = line.partition("\t")
        stamps.setdefault(name, int(nanoseconds) / 1e9)
    return stamps


def start_proxy(world, *mode):
    log = os.path.join(world.root, "proxy-%d.log" % len(os.listdir(world.root)))
    proxy = subprocess.Popen(["python3", os.path.join(endtoend.FIXTURES, "proxyserver.py"), "--log", log, *mode],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = proxy.stdout.readline().decode()
    if not line.startswith("PORT "):
        proxy.kill()
        raise endtoend.Failure("the proxy did not start")
    return proxy, int(line.split()[1]), log


def stop_proxy(proxy):
    proxy.stdin.close()
    try:
        proxy.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proxy.kill()
        proxy.wait()


def lines(path):
    return open(path, encoding="utf-8").read().splitlines() if os.path.exists(path) else []


def run_with_alert(world, program=None, env=None):
    """Starts the program, answers the alert it ends with, and gives its exit code."""
    process = subprocess.Popen(["wine", program or world.program, windows(world.request)],
                               env=dict(env or world.env, LC_ALL="C.UTF-8"), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        world.press("Return")
    except Exception:
        process.kill()
        process.wait()
        raise
    return world.finish(process)


class SilentScript:
    """A server named as the auto-config script: it accepts and never answers."""
    def __init__(self, world):
        self.world = world
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(8)

    def __enter__(self):
        connection_settings(self.world, DIRECT | SCRIPT, script="http://127.0.0.1:%d/proxy.pac" % self.socket.getsockname()[1])
        return self

    def __exit__(self, *failure):
        connection_settings(self.world, DIRECT)
        self.socket.close()

    def wait_for_lookup(self, process):
        """Until the program's lookup has connected: the script's wait has begun."""
        until = time.monotonic() + endtoend.LIMIT
        while not select.select([self.socket], [], [], 0.05)[0]:
            if time.monotonic() > until or process.poll() is not None:
                raise endtoend.Failure("the program did not ask for the script")


def fresh_logs(world):
    """The files start_logged writes the phase stamps and standard error to, none left from a run before."""
    stamps = os.path.join(world.root, "phases.txt")
    errors = os.path.join(world.root, "stderr.txt")
    for path in (stamps, errors):
        if os.path.exists(path):
            os.remove(path)
    return stamps, errors


def start_logged(world, request, stamps, errors):
    """Starts the program with its phase stamps and standard error in files."""
    env = dict(world.env, LC_ALL="C.UTF-8", TRACKLOFT_PHASES=windows(stamps))
    return subprocess.Popen(["wine", world.program, windows(request)], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=open(errors, "wb"))


class EarlyPress:
    """presskey for a window of the given title, started before the program
    (the stamps are written only as the program ends, and a Wine process
    may take longer to start than a wait of the program lasts): it finds the
    window as it comes and presses once told to (press)."""
    def __init__(self, world, title, keys):
        self.world = world
        self.signal = os.path.join(world.root, "press-now")
        self.said = os.path.join(world.root, "presskey.txt")
        for path in (self.signal, self.said):
            if os.path.exists(path):
                os.remove(path)
        self.text = "%s %s" % (title, keys)
        self.process = subprocess.Popen(["wine", world.presskey, title, keys, str(endtoend.LIMIT), windows(self.signal)],
                                        env=world.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=open(self.said, "wb"))
        self.wait_for("presskey: looking")

    def wait_for(self, line):
        until = time.monotonic() + endtoend.LIMIT
        while not any(said.startswith(line) for said in lines(self.said)):
            if time.monotonic() > until or self.process.poll() is not None:
                self.stop()
                raise endtoend.Failure("presskey %s: no %r: %s" % (self.text, line, lines(self.said)))
            time.sleep(0.02)

    def press(self):
        """Once the window is found, the keys go; the window went with them."""
        self.wait_for("presskey: found")
        open(self.signal, "w").close()
        try:
            code = self.process.wait(timeout=2 * endtoend.LIMIT + 30)
        except subprocess.TimeoutExpired:
            code = None
        self.stop()
        check(code == 0, "presskey %s: exit %s: %s" % (self.text, code, lines(self.said)))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


PROGRESS = "Uploading audio file(s) to soundcloud.com..."
SCRIPT_MISSED = "The automatic proxy configuration script could not be loaded"


def silent_script_run(world):
    world.reset()
    world.store_token()
    world.write_request("", "  <Track><Path>%s</Path></Track>\n" % windows(world.audio("direct.wav", 100)))
    stamps, errors = fresh_logs(world)
    with SilentScript(world):
        # No key is pressed: an alert would keep it until the limit.
        code = world.finish(start_logged(world, world.request, stamps, errors))
    check(code == 0, "exit code %d" % code)
    sent = [endtoend.audio_sent(form) for form in world.forms()]
    check(sent == [("direct.wav", 100)], "the server received %s: the files %s" % (world.requests(), sent))
    told = open(errors, "rb").read().decode(errors="replace")
    check(SCRIPT_MISSED in told, "the standard error: %r" % told)
    at = phases(stamps)
    for name in ("token check begun", "login check words shown", "proxy wait words shown", "proxy looked up"):
        check(name in at, "no stamp %r: %s" % (name, sorted(at)))
    check(at["login check words shown"] < at["proxy looked up"] and at["proxy wait words shown"] < at["proxy looked up"],
          "the progress window had its words only after the lookup: %s" % at)
    waited = at["proxy looked up"] - at["token check begun"]
    check(SCRIPT_LIMIT - 0.5 <= waited <= SCRIPT_LIMIT + SLACK, "the lookup took %.1f s" % waited)


def abort_and_answer(world, process, escape, kept_named=False):
    """Escape in the progress window, Yes to the cancel question; the exit
    code. kept_named: the tracks read are named at the end, in a box of its
    own (its words cannot be read under Wine: its OK is)."""
    try:
        escape.press()
        # Yes to the cancel question (an alert of a failure has OK alone).
        said = world.press("Return").splitlines()
        check("Yes" in said and "No" in said, "the alert answered: %s" % said)
        if kept_named:
            said = world.press("Return").splitlines()
            check("OK" in said, "the end named nothing: %s" % said)
        return world.finish(process)
    except Exception:
        escape.stop()
        process.kill()
        process.wait()
        raise


def check_cancelled(world, code, stamps):
    check(code == 1, "exit code %d" % code)
    check(world.requests() == [], "the server received %s" % world.requests())
    check(os.path.exists(world.request), "the request file was deleted")
    at = phases(stamps)
    check("WinMain" in at and "login check words shown" in at, "no window with its words: %s" % sorted(at))
    # Nothing on the network comes before the words; how soon they come is a
    # figure (about 0.4 s here), bounded well below the network's own waits.
    for name in ("network ready", "proxy looked up", "token check ended"):
        check(name not in at or at["login check words shown"] < at[name], "the words came after %r: %s" % (name, sorted(at)))
    shown = at["login check words shown"] - at["WinMain"]
    print("  the window had its words %.2f s after the start" % shown, flush=True)
    check(shown <= SLACK, "the window had its words %.2f s after the start: %s" %
          (shown, ", ".join("%s %.2f" % (name, when - at["WinMain"]) for name, when in sorted(at.items(), key=lambda item: item[1])
                            if when <= at["login check words shown"])))


def abort_during_script_run(world):
    world.reset()
    world.store_token()
    world.write_request("", "  <Track><Path>%s</Path></Track>\n" % windows(world.audio("kept.wav", 100)))
    stamps, errors = fresh_logs(world)
    with SilentScript(world) as script:
        escape = EarlyPress(world, PROGRESS, "Escape")
        process = start_logged(world, world.request, stamps, errors)
        try:
            script.wait_for_lookup(process)
        except Exception:
            escape.stop()
            process.kill()
            process.wait()
            raise
        code = abort_and_answer(world, process, escape, kept_named=True)
    # Nothing reached the server: not even the token check, which follows the lookup.
    check_cancelled(world, code, stamps)
    check("proxy looked up" in phases(stamps), "the check did not end: %s" % sorted(phases(stamps)))


def abort_during_held_check_run(world):
    """The user's proxy takes the token check's tunnel and never answers it."""
    world.reset()
    world.store_token()
    world.write_request("", "  <Track><Path>%s</Path></Track>\n" % windows(world.audio("kept.wav", 100)))
    stamps, errors = fresh_logs(world)
    proxy, port, log = start_proxy(world, "--hold")
    try:
        connection_settings(world, DIRECT | PROXY, proxy="127.0.0.1:%d" % port)
        escape = EarlyPress(world, PROGRESS, "Escape")
        process = start_logged(world, world.request, stamps, errors)
        try:
            until = time.monotonic() + endtoend.LIMIT
            while not lines(log):
                if time.monotonic() > until or process.poll() is not None:
                    raise endtoend.Failure("the proxy was not asked")
                time.sleep(0.02)
        except Exception:
            escape.stop()
            process.kill()
            process.wait()
            raise
        code = abort_and_answer(world, process, escape, kept_named=True)
    finally:
        connection_settings(world, DIRECT)
        stop_proxy(proxy)
    check(lines(log) == ["CONNECT 127.0.0.1:%d HTTP/1.1" % world.port], "the proxy saw %s" % lines(log))
    # The check was given up at the Abort: at its time limit it would have
    # ended with an alert of its own instead of the cancel question.
    check_cancelled(world, code, stamps)
    check("token check ended" in phases(stamps), "the check did not end: %s" % sorted(phases(stamps)))


def second_start_during_script_run(world):
    # The first one's track is held until the second start has handed over:
    # its request is taken after the first's with the one check, whether it
    # came during the wait or after it (Wine may take longer to start the
    # second process than the script's wait lasts).
    world.reset("tracks hold\n")
    world.store_token()
    world.write_request("<GuiMode>true</GuiMode>", "  <Track><Path>%s</Path></Track>\n" % windows(world.audio("first.wav", 100)))
    second = os.path.join(world.root, "media", "second.xml")
    world.write_request("<GuiMode>true</GuiMode>", "  <Track><Path>%s</Path></Track>\n" % windows(world.audio("second.wav", 100)),
                        request=second)
    stamps, errors = fresh_logs(world)
    with SilentScript(world) as script:
        process = start_logged(world, world.request, stamps, errors)
        try:
            script.wait_for_lookup(process)
            said = os.path.join(world.root, "second-stderr.txt")
            try:
                handed = world.finish(world.start(windows(second), stderr=open(said, "wb")))
            except endtoend.Failure as failure:
                raise endtoend.Failure("the second start: %s: %s" % (failure, lines(said)))
            finally:
                world.release()
            check(handed == 0, "the second start: exit code %d: %s" % (handed, lines(said)))
            try:
                code = world.finish(process)
            except endtoend.Failure as failure:
                raise endtoend.Failure("the first start: %s: the server received %s; its phases %s, its errors %s" %
                                       (failure, world.requests(), lines(stamps), lines(errors)))
        except Exception:
            process.kill()
            process.wait()
            raise
    check(code == 0, "exit code %d" % code)
    check("proxy looked up" in phases(stamps), "no lookup stamp: %s" % sorted(phases(stamps)))
    sent = [endtoend.audio_sent(form)[0] for form in world.forms()]
    check(sent == ["first.wav", "second.wav"], "the server received %s" % world.requests())
    checks = [line for line in world.requests() if line.startswith("GET /me")]
    check(len(checks) == 1, "token checks: %s" % checks)
    check(not os.path.exists(world.request) and not os.path.exists(second), "a request file stayed")
    reads = [float(line.split("\t")[1]) / 1e9 for line in lines(stamps) if line.startswith("request read\t")]
    if len(reads) == 2:
        when = "during the script's wait" if reads[1] < phases(stamps)["proxy looked up"] else "after the token check"
        print("endtoend: second start during the script's wait: the hand-over came %s" % when, file=sys.stderr)


def proxy_and_root_store_run(world):
    world.reset()
    world.store_token()
    # The program's own bundle holds another authority only.
    folder = os.path.join(world.root, "office")
    os.makedirs(folder)
    program = os.path.join(folder, "trackloft.exe")
    subprocess.run(["cp", world.program, program], check=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", os.path.join(folder, "other.key"), "-out", os.path.join(folder, "cacert.pem"), "-days", "2",
                    "-subj", "/CN=Trackloft Other CA"], capture_output=True, check=True, timeout=60)
    der = os.path.join(world.root, "ca.der")
    subprocess.run(["openssl", "x509", "-in", os.path.join(world.ca, "ca.pem"), "-outform", "der", "-out", der], capture_output=True,
                   check=True, timeout=60)
    thumbprint = subprocess.run(["openssl", "x509", "-in", der, "-inform", "der", "-noout", "-fingerprint", "-sha1"],
                                capture_output=True, check=True, timeout=60).stdout.decode().split("=")[1]
    root_key = USER_ROOTS + thumbprint.strip().replace(":", "").upper()
    world.wine("reg", "delete", root_key, "/f")
    proxy, port, log = start_proxy(world)
    tunnel = "CONNECT 127.0.0.1:%d HTTP/1.1" % world.port
    try:
        connection_settings(world, DIRECT | PROXY, proxy="127.0.0.1:%d" % port)
        world.write_request("", "  <Track><Path>%s</Path></Track>\n" % windows(world.audio("refused.wav", 100)))
        code = run_with_alert(world, program)
        check(not world.forms(), "sent with an authority in no store: %s" % world.requests())
        check(lines(log) == [tunnel], "the proxy saw %s" % lines(log))

        added = world.wine(world.certstore, windows(der))
        check(added.returncode == 0, "certstore add: " + added.stderr.decode(errors="replace"))
        world.reset()
        world.write_request("", "  <Track><Path>%s</Path></Track>\n" % windows(world.audio("accepted.wav", 100)))
        code = world.finish(subprocess.Popen(["wine", program, windows(world.request)],
                                             env=dict(world.env, LC_ALL="C.UTF-8"), stdin=subprocess.DEVNULL,
                                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        check(code == 0, "exit code %d with the authority in the user's ROOT store" % code)
        sent = [endtoend.audio_sent(form) for form in world.forms()]
        check(sent == [("accepted.wav", 100)], "the server received %s: the files %s" % (world.requests(), sent))
        check(lines(log) == [tunnel] * 2, "the proxy saw %s" % lines(log))
    finally:
        world.wine("reg", "delete", root_key, "/f")
        connection_settings(world, DIRECT)
        stop_proxy(proxy)


def login_proxy_run(world):
    world.reset()
    world.store_token()
    world.write_request("", "  <Track><Path>%s</Path></Track>\n" % windows(world.audio("login.wav", 100)))
    proxy, port, log = start_proxy(world, "--logon")
    try:
        said = lines(log)[:1]
        if said and said[0].startswith("NO LOGON "):
            raise endtoend.WineFault("Wine cannot make a logon on this machine: " + said[0][len("NO LOGON "):])
        connection_settings(world, DIRECT | PROXY, proxy="127.0.0.1:%d" % port)
        process = subprocess.Popen(["wine", world.program, windows(world.request)],
                                   env=dict(world.env, LC_ALL="C.UTF-8"), stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Let in, it ends by itself; not let in, with its alert, which is answered.
        until = time.monotonic() + endtoend.LIMIT
        while process.poll() is None and time.monotonic() < until:
            world.wine(world.presskey, endtoend.ALERT, "Return", "2", timeout=60)
        code = world.finish(process)
    finally:
        connection_settings(world, DIRECT)
        stop_proxy(proxy)
    seen = lines(log)
    check("LOGIN NTLM" in seen, "no NTLM logon was offered: the proxy saw %s" % seen)
    check([line for line in seen if line.startswith("LOGON ") and line.endswith(" accepted")],
          "the logon offered did not prove the account's: the proxy saw %s" % seen)
    check(code == 0, "exit code %d" % code)
    sent = [endtoend.audio_sent(form) for form in world.forms()]
    check(sent == [("login.wav", 100)], "the server received %s: the files %s" % (world.requests(), sent))


# Each proxy that asks for a login, and the logins it must see: the Windows
# logon goes to the NTLM proxy, through Wine's NTLM; Negotiate has no Kerberos
# here and may go without a token; no password goes to any.
REFUSALS = (("--basic", []), ("--negotiate", []), ("--refuse-logon", ["LOGIN NTLM"]))


def refused_login_proxy_run(world):
    for mode, logins in REFUSALS:
        world.reset()
        world.store_token()
        world.write_request("", "  <Track><Path>%s</Path></Track>\n" % windows(world.audio("refused.wav", 100)))
        proxy, port, log = start_proxy(world, mode)
        try:
            connection_settings(world, DIRECT | PROXY, proxy="127.0.0.1:%d" % port)
            process = subprocess.Popen(["wine", world.program, windows(world.request)],
                                       env=dict(world.env, LC_ALL="C.UTF-8"), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                said = world.press("Return")
            except Exception:
                process.kill()
                process.wait()
                raise
            code = world.finish(process)
        finally:
            connection_settings(world, DIRECT)
            stop_proxy(proxy)
        seen = lines(log)
        # The alert's words are drawn, not held as window texts: the unit
        # tests under Wine check them (test_trackloft's ProxyUpload).
        check('found "%s"' % endtoend.ALERT in said, "%s: no alert: %s" % (mode, said))
        for wanted in logins:
            check(wanted in seen, "%s: the proxy did not see %r: %s" % (mode, wanted, seen))
        check(code == 1, "%s: exit code %d" % (mode, code))
        check(not [line for line in seen if line.startswith("LOGIN Basic")], "%s: a password was sent: %s" % (mode, seen))
        check(not world.requests(), "%s: the server received %s" % (mode, world.requests()))
        check(os.path.exists(world.request), "%s: the request file is gone" % mode)
        print("  %s: the proxy saw %s" % (mode, [line for line in seen if not line.startswith("CONNECT")]), flush=True)


RUNS = [("silent auto-config script", silent_script_run), ("abort during the script's wait", abort_during_script_run),
        ("abort during a held token check", abort_during_held_check_run),
        ("second start during the script's wait", second_start_during_script_run),
        ("user's proxy and root store", proxy_and_root_store_run), ("proxy demanding the logon", login_proxy_run),
        ("proxy refusing a login", refused_login_proxy_run)]
