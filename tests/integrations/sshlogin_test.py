#!/usr/bin/env python3
"""GNU parallel spreads a conversion over two machines with --sshlogin, as
docs/integrations.md's recipe does. Two ssh daemons on this machine stand in
for the two hosts: each on a free local port, with its own host key and
configuration made here in a temporary folder, a client key made here and
authorized for the current user, and the test's own ssh configuration (no
host-key checking, no known-hosts file). The hosts see the same files, as
hosts on a shared file system do, and "have msgview installed": their
sessions get the build's msgview first on PATH. The result must equal one
local msgview run over the same folder.

Run as root (as CI does), sshd needs its privilege-separation folder
/run/sshd, which the test creates when it is missing, as Debian's service
does. Every daemon is stopped when the test ends, whatever happened."""

import getpass
import json
import os
import re
import socket
import subprocess
import time
from pathlib import Path

import harness

SSHD = "/usr/sbin/sshd"
HOSTS = ["hostA", "hostB"]
MESSAGES = 120
BAD = "folder/broken.msg"


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for_port(port: int, daemon: subprocess.Popen, log: Path) -> None:
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if daemon.poll() is not None:
            raise AssertionError(f"sshd exited with {daemon.returncode}: {log.read_text()}")
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.1)
    raise AssertionError(f"sshd does not listen on port {port}: {log.read_text()}")


class SshLoginRecipe(harness.TempDirTest):
    def setUp(self):
        super().setUp()
        self.env = harness.tool_environment(self.tmp)
        (self.tmp / ".parallel").mkdir()
        (self.tmp / ".parallel" / "will-cite").touch()
        self.ssh_dir = self.tmp / "ssh"
        self.ssh_dir.mkdir(mode=0o700)
        self.daemons: list[subprocess.Popen] = []
        self.addCleanup(self.stop_daemons)
        self.start_hosts()

        self.data = self.tmp / "folder"
        for n in range(MESSAGES):
            sub = self.data / (f"d{n % 4}" if n % 3 else "")
            suffix = ".MSG" if n % 11 == 5 else ".msg"
            harness.write_message(sub / f"m{n:03}{suffix}", f"""class IPM.Note
string 0037001E Message {n} across hosts
string 0E04001E Ann Smith
string 1000001E Body of message {n}.
""")
        (self.tmp / BAD).write_bytes(b"not a compound file\n")

    # -- the two hosts ------------------------------------------------------

    def start_hosts(self):
        if os.geteuid() == 0:
            Path("/run/sshd").mkdir(mode=0o755, exist_ok=True)
        client_key = self.ssh_dir / "client_key"
        harness.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(client_key)])
        authorized = self.ssh_dir / "authorized_keys"
        authorized.write_text((self.ssh_dir / "client_key.pub").read_text())
        authorized.chmod(0o600)
        msgview_dir = harness.setup().msgview.parent
        client_config = []
        self.logs = {}
        for host in HOSTS:
            host_key = self.ssh_dir / f"{host}_host_key"
            harness.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(host_key)])
            port = free_port()
            log = self.ssh_dir / f"{host}.log"
            config = self.ssh_dir / f"{host}_sshd_config"
            config.write_text(f"""Port {port}
ListenAddress 127.0.0.1
HostKey {host_key}
PidFile {self.ssh_dir / (host + '.pid')}
AuthorizedKeysFile {authorized}
AuthenticationMethods publickey
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
X11Forwarding no
AllowTcpForwarding no
PrintMotd no
LogLevel VERBOSE
SetEnv PATH={msgview_dir}:/usr/local/bin:/usr/bin:/bin LC_ALL=C.UTF-8
""")
            daemon = subprocess.Popen([SSHD, "-D", "-f", str(config), "-E", str(log)],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            self.daemons.append(daemon)
            wait_for_port(port, daemon, log)
            self.logs[host] = log
            client_config.append(f"""Host {host}
  HostName 127.0.0.1
  Port {port}
  User {getpass.getuser()}
  IdentityFile {client_key}
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  GlobalKnownHostsFile /dev/null
  LogLevel ERROR
""")
        ssh_config = self.ssh_dir / "config"
        ssh_config.write_text("".join(client_config))
        # parallel reaches the hosts through this ssh command.
        self.env["PARALLEL_SSH"] = f"ssh -F {ssh_config}"

    def stop_daemons(self):
        for daemon in self.daemons:
            if daemon.poll() is None:
                daemon.terminate()
                try:
                    daemon.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    daemon.kill()
                    daemon.wait()

    # -- the recipe -----------------------------------------------------------

    def recipe(self, marker, output_name):
        """docs/integrations.md's block for marker, on the test's folder and
        its two hosts (one job slot each, so that both get work); an output
        folder /srv/eml is output_name in the test's folder."""
        recipe = harness.documented_block(harness.setup().source_dir / "docs" / "integrations.md",
                                          marker).strip()
        self.assertIn("--sshlogin 8/host1,8/host2", recipe)
        self.assertIn("/srv/mail", recipe)
        output = self.tmp / output_name
        command = (recipe.replace("/srv/mail", str(self.data))
                   .replace("/srv/eml", str(output))
                   .replace("8/host1,8/host2", ",".join(f"1/{h}" for h in HOSTS)))
        result = harness.run(["bash", "-c", command], check=False, env=self.env, cwd=self.tmp,
                             timeout=300)
        return result, output

    def assert_both_hosts_worked(self):
        for host, log in self.logs.items():
            self.assertIn("Accepted publickey", log.read_text(), f"{host} got no job")

    def test_json_lines_across_two_hosts_equal_one_local_run(self):
        spread, output = self.recipe("tests/integrations/sshlogin_test.py json", "all.jsonl")
        local = harness.run(["msgview", "-f", "json", str(self.data)], check=False, env=self.env,
                            cwd=self.tmp)
        self.assert_both_hosts_worked()
        lines = sorted(output.read_text().splitlines())
        self.assertEqual(lines, sorted(local.stdout.splitlines()))
        records = [json.loads(line) for line in lines]
        # The broken file has its line in both, naming its error.
        self.assertEqual([r["file"] for r in records if "error" in r], [str(self.tmp / BAD)])
        records = [r for r in records if "error" not in r]
        self.assertEqual(len(records), MESSAGES)
        self.assertTrue(any(r["file"].endswith(".MSG") for r in records))
        # The broken file is named on standard error, from whichever host
        # had it, and fails the run as it fails the local one.
        self.assertEqual(local.returncode, 1)
        self.assertNotEqual(spread.returncode, 0)
        self.assertIn(f"{self.tmp / BAD}: not a compound file", spread.stderr)
        summaries = re.findall(r"msgview: (\d+) rendered, (\d+) failed", spread.stderr)
        self.assertEqual(sum(int(r) for r, _ in summaries), MESSAGES)

    def test_eml_files_across_two_hosts_equal_one_local_run(self):
        spread, output = self.recipe("tests/integrations/sshlogin_test.py eml", "eml")
        local_output = self.tmp / "local-eml"
        local = harness.run(["msgview", "-f", "eml", "-o", str(local_output), "."], check=False,
                            env=self.env, cwd=self.data)
        self.assert_both_hosts_worked()
        spread_files = files_below(output)
        local_files = files_below(local_output)
        # Every message in its place, the upper-case .MSG ones too, and
        # nothing else: no temporary file, nothing of the broken one.
        self.assertEqual(len(local_files), MESSAGES)
        self.assertEqual(sorted(spread_files), sorted(local_files))
        # Two of the .MSG ones, in a subfolder and at the top.
        self.assertLessEqual({"d1/m005.eml", "m027.eml"}, set(spread_files))
        for name, data in local_files.items():
            self.assertEqual(spread_files[name], data, name)
            self.assertIn(b"\nSubject: Message ", data, name)
        # The broken file is named on standard error, from whichever host
        # had it, and fails the run as it fails the local one.
        self.assertEqual(local.returncode, 1)
        self.assertIn("./broken.msg: not a compound file\n", local.stderr)
        self.assertNotEqual(spread.returncode, 0)
        self.assertIn("./broken.msg: not a compound file\n", spread.stderr)
        summaries = re.findall(r"msgview: (\d+) rendered, (\d+) failed", spread.stderr)
        self.assertEqual(sum(int(r) for r, _ in summaries), MESSAGES)
        self.assertEqual(sum(int(f) for _, f in summaries), 1)


def files_below(folder: Path) -> dict[str, bytes]:
    """Every file below folder by its relative path, with its bytes."""
    return {str(path.relative_to(folder)): path.read_bytes()
            for path in folder.rglob("*") if path.is_file() or path.is_symlink()}


if __name__ == "__main__":
    harness.main(["parallel", "find", "bash", "ssh", "ssh-keygen", SSHD])
