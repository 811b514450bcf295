[playlist]
File1=http://127.0.0.1:8000/live
File2=https://radio.test/a.mp3
