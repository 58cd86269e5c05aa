"""A wheel that carries the library: with SEALWORT_WHEEL_LIBRARY naming a
built libsealwort.so.1, the wheel holds a copy inside the package, which the
module loads first, and is tagged for SEALWORT_WHEEL_PLATFORM (the build's
`wheel` target sets both).  Without it, the package is pure Python and loads
the system's library."""
import os
import shutil

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py
from wheel.bdist_wheel import bdist_wheel

LIBRARY = os.environ.get("SEALWORT_WHEEL_LIBRARY")
PLATFORM = os.environ.get("SEALWORT_WHEEL_PLATFORM")
if LIBRARY and not PLATFORM:
    raise SystemExit("SEALWORT_WHEEL_LIBRARY needs SEALWORT_WHEEL_PLATFORM, the glibc it was built for "
                     "(cmake --build build --target wheel sets both)")


class BuildPy(build_py):
    def run(self) -> None:
        super().run()
        if LIBRARY:
            if not os.path.isfile(LIBRARY):
                raise SystemExit(f"SEALWORT_WHEEL_LIBRARY: no such file: {LIBRARY}")
            shutil.copyfile(LIBRARY, os.path.join(self.build_lib, "sealwort", "libsealwort.so.1"))


class PlatformDistribution(Distribution):
    """A distribution with a native library is a platform one."""

    def has_ext_modules(self) -> bool:
        return bool(LIBRARY)


class BdistWheel(bdist_wheel):
    def get_tag(self) -> "tuple[str, str, str]":
        python, abi, platform = super().get_tag()
        # ctypes needs no particular interpreter: any Python 3 with that glibc.
        return ("py3", "none", PLATFORM) if LIBRARY and PLATFORM else (python, abi, platform)


# Home-page, which pip show prints, is not a field of pyproject.toml's
# [project]: the same URL as its Homepage (the install test compares them).
setup(url="https://sealwort.org", distclass=PlatformDistribution,
      cmdclass={"build_py": BuildPy, "bdist_wheel": BdistWheel})
