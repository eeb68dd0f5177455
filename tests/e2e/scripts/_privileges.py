"""Runs a program as an unprivileged user, for the tests of files it may not read and folders it
may not write: root reads and writes them all the same, and CI runs as root.  A module, not a
test (ctest runs no script whose name begins with '_').

    drop = unprivileged()           # None: running as root with no user to drop to
    drop.give(folder)               # the work folder belongs to that user
    prog = drop.program(prog, spare_folder)
    subprocess.run([prog, ...], **drop.popen_args())

As root the program runs as the user 'nobody' (group 'nogroup', or nobody's own group, and no
supplementary groups), like `setpriv --reuid=nobody --regid=nogroup --clear-groups`.  As any other
user the program runs as that user, who gets the permission errors anyway, and give() and
program() change nothing.
"""
import grp
import os
import pwd
import shutil
import stat

USER = "nobody"
GROUP = "nogroup"


class Drop:
    """The user a program runs as: uid and gid, or None for the user running the tests."""

    def __init__(self, uid=None, gid=None):
        self.uid = uid
        self.gid = gid

    def __str__(self):
        if self.uid is None:
            return f"user {pwd.getpwuid(os.geteuid()).pw_name} (not root)"
        return f"user {pwd.getpwuid(self.uid).pw_name}, dropped from root"

    def popen_args(self):
        """Keyword arguments of subprocess.run/Popen that start the program as this user."""
        if self.uid is None:
            return {}
        return {"user": self.uid, "group": self.gid, "extra_groups": []}

    def give(self, folder):
        """Makes the folder and everything in it belong to the user, so that the program may read
        and write there as its owner would (file modes set afterwards deny it what they deny an
        owner).  The folder must lie in one that others may pass through, as a new folder of
        tempfile.mkdtemp() does (mkdtemp's own folder, of mode 0700, is given to the user)."""
        if self.uid is None:
            return
        parent = os.path.dirname(os.path.abspath(folder))
        if not reachable_folder(parent):
            raise RuntimeError(f"{parent}: user {pwd.getpwuid(self.uid).pw_name} cannot pass through it")
        for d, dirs, files in os.walk(folder):
            for name in [d] + [os.path.join(d, x) for x in dirs + files]:
                os.lchown(name, self.uid, self.gid)

    def program(self, path, spare_folder):
        """A path of the program that the user may run: the program itself when every folder
        above it is open to others, or else a copy in spare_folder (which must be the user's)."""
        if self.uid is None or reachable(path):
            return path
        copy = os.path.join(spare_folder, os.path.basename(path))
        if not os.path.exists(copy):
            shutil.copy2(path, copy)
            os.chmod(copy, 0o755)
            os.lchown(copy, self.uid, self.gid)
        return copy


def reachable_folder(folder):
    """Whether others may pass through the folder and every folder above it."""
    d = os.path.abspath(folder)
    while True:
        if not os.stat(d).st_mode & stat.S_IXOTH:
            return False
        if d == "/":
            return True
        d = os.path.dirname(d)


def reachable(path):
    """Whether any user may run the program at path: every folder above it searchable by
    others, the program readable and executable by them."""
    path = os.path.abspath(path)
    mode = os.stat(path).st_mode
    wanted = stat.S_IROTH | stat.S_IXOTH
    return mode & wanted == wanted and reachable_folder(os.path.dirname(path))


def unprivileged():
    """How to run a program so that file modes hold for it: as 'nobody' when the tests run as
    root, as the running user otherwise; None when running as root without a user 'nobody'."""
    if os.geteuid() != 0:
        return Drop()
    try:
        user = pwd.getpwnam(USER)
    except KeyError:
        return None
    try:
        gid = grp.getgrnam(GROUP).gr_gid
    except KeyError:
        gid = user.pw_gid
    return Drop(user.pw_uid, gid)
