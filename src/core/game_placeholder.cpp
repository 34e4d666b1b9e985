namespace resort {}
