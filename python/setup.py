# The metadata is in setup.cfg. There is deliberately no pyproject.toml:
# without one, pip builds with the setuptools and wheel already installed
# (Debian's python3-setuptools and python3-wheel) and needs no network.
from setuptools import setup

setup()
